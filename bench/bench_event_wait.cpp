// Processor time of an idle ten-second wait that keeps events running. The
// counters give the wait's own processor time per second of waiting (0 is
// ideal; a polling wait shows about 1).
#include "util/EventWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

void BM_IdleWaitWithEvents(benchmark::State &state)
{
    const int ms = int(state.range(0));
    double threadCpu = 0;
    double processCpu = 0;
    for (auto _ : state) {
        const double threadBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        EventWait::waitWithEvents(ms);
        threadCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
        processCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    }
    const double waited = double(state.iterations()) * ms / 1000.0;
    state.counters["thread_cpu_s"] = threadCpu / double(state.iterations());
    state.counters["process_cpu_s"] = processCpu / double(state.iterations());
    state.counters["cpu_per_waited_s"] = processCpu / waited;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleWaitWithEvents)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
