// The adapter side of an order insert: the state guard, the code checks, the
// fill of the vendor's input-order record and the call into the simulated
// trader library (loaded from localctplib/ as the client loads it), which
// frames the record and writes it to the front. The front here is a sink
// that greets the library and discards what follows, so the figure is the
// client's cost, not the simulator's. Debug logging is off, as in a trading
// session.
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"
#include "SinkFront.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <thread>

namespace {

template <class Adapter>
void orderInsert(benchmark::State &state)
{
    SinkFront front;
    Adapter adapter(nullptr);
    if (!adapter.reqConnect("9999", "880001", "sim123456", "", "", "", {front.address()})) {
        state.SkipWithError("the simulated trader library did not load");
        return;
    }
    // Hello and the authentication the Spi sends once connected.
    while (front.frames.load() < 2)
        std::this_thread::yield();
    adapter.state = LOCCTPAdapterBase::StateReady;
    int ref = 0;
    for (auto _ : state) {
        const bool sent = adapter
                              .reqOrderInsert(QStringLiteral("rb2405"),
                                              QString::number(++ref).rightJustified(12, QLatin1Char('0')),
                                              LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3901.0, 1,
                                              LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation)
                              .sent();
        benchmark::DoNotOptimize(sent);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(orderInsert, LOCKivOuterCTPObject)->UseRealTime();
BENCHMARK_TEMPLATE(orderInsert, LOCKivCTPObject)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::Level::Debug, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
