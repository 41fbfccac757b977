#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <algorithm>
#include <chrono>
#include <vector>

// What the order-path benchmarks share: their clock, their percentiles and a
// main that keeps the engine's logging out of the figures.
namespace OrderPathFigures {

inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nearest-rank percentile of a non-empty sample.
inline double nearestRank(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    const std::size_t rank = (values.size() * std::size_t(percent) + 99) / 100;
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// The unit signals through Qt, so an application object must stand.
inline int runQuietly(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::Level::Debug, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::Level::Info, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

} // namespace OrderPathFigures
