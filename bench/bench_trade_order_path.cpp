// The trade engine's side of an order: from LOCTradeProcessManager's
// reqOrderInsert through the unit to the adapter's reqOrderInsert (p50_us,
// p99_us), and on until the adapter's call of the simulated trader library
// (loaded from localctplib/ as the client loads it) has written to a sink
// front (sent_p50_us, sent_p99_us). Two cases, 1,000 orders each:
//  - idle: each order is placed once the unit's order spacing has passed, so
//    the unit sends it at once from the placing thread;
//  - burst: 100 orders placed at once (an order for many accounts' worth of
//    lots, a close-all), so all but the first go through the unit's queue and
//    main loop. The spacing is the broker kind's rule, not the engine's cost:
//    each order's latency counts from the moment the spacing let it go (the
//    later of its placing and the previous order's send plus the spacing).
// Percentiles are nearest-rank over all samples. Also the command queue's
// throughput on its own.
#include "OrderPathFigures.h"
#include "SinkAdapter.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandQueue.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "localctp/localunit/LOCUnitKinds.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using OrderPathFigures::nearestRank;
using OrderPathFigures::nowNs;

// When each order reached the adapter and when the adapter had sent it, in
// the order the unit sent them (the placing thread for an order sent at once,
// the unit's thread for a queued one).
struct AdapterTimes
{
    std::mutex lock;
    std::vector<qint64> calledNs;
    std::vector<qint64> sentNs;

    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        calledNs.clear();
        sentNs.clear();
    }
    std::size_t sentCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return sentNs.size();
    }
};
AdapterTimes g_adapterTimes;

class TimedSinkAdapter : public SinkAdapter
{
public:
    using SinkAdapter::SinkAdapter;

    LOCRequestOutcome reqOrderInsert(QString instrumentId, QString orderRef, LOCTradeDirectionType direction,
                                     LOCTradeOffsetType offset, double price, int volume,
                                     LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge) override
    {
        const qint64 called = nowNs();
        const LOCRequestOutcome sent = SinkAdapter::reqOrderInsert(instrumentId, orderRef, direction, offset,
                                                                   price, volume, priceType, hedge);
        const qint64 done = nowNs();
        std::lock_guard<std::mutex> guard(g_adapterTimes.lock);
        g_adapterTimes.calledNs.push_back(called);
        g_adapterTimes.sentNs.push_back(done);
        return sent;
    }
};

// Runs the event loop of the placing thread, as a GUI thread idles between
// clicks, until the unit's spacing after its last send has passed.
void idleUntil(qint64 dueNs)
{
    while (nowNs() < dueNs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void orderPathLatency(benchmark::State &state)
{
    const int burst = int(state.range(0));
    SinkFront front;
    // The domestic kind with the shortest order spacing, so that 1,000 spaced
    // orders take a minute; the spacing is taken out of every figure.
    SinkAdapter::install(
        front, [](LOCTraderCallbackBase *callback) { return std::make_unique<TimedSinkAdapter>(callback); },
        LOCCTPObjectType_Kiv);
    LOCTradeProcessManager manager;
    const char *whyNot = nullptr;
    std::shared_ptr<LOCTradeProcessUnit> unit = SinkAdapter::startOrderingUnit(manager, whyNot);
    if (!unit) {
        state.SkipWithError(whyNot);
        return;
    }
    const qint64 spacingNs = qint64(LOCUnitKinds::orderInsertIntervalOf(LOCCTPObjectType_Kiv)) * 1000000;
    std::vector<double> calledUs;
    std::vector<double> sentUs;
    std::vector<qint64> askedNs(std::size_t(burst), 0);
    int ref = 0;
    qint64 lastCallNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        idleUntil(lastCallNs + spacingNs + 1000000);
        g_adapterTimes.clear();
        state.ResumeTiming();
        for (int i = 0; i < burst; ++i) {
            askedNs[std::size_t(i)] = nowNs();
            manager.reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3901.0,
                                   1, ++ref, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                   {});
        }
        const qint64 sendDeadline = nowNs() + qint64(burst) * (spacingNs + qint64(1000) * 1000000);
        while (g_adapterTimes.sentCount() < std::size_t(burst) && nowNs() < sendDeadline)
            std::this_thread::yield();
        if (g_adapterTimes.sentCount() < std::size_t(burst)) {
            state.SkipWithError("an order did not reach the adapter");
            break;
        }
        state.PauseTiming();
        std::lock_guard<std::mutex> guard(g_adapterTimes.lock);
        for (int i = 0; i < burst; ++i) {
            const std::size_t at = std::size_t(i);
            const qint64 released
                = i == 0 ? askedNs[at] : std::max(askedNs[at], g_adapterTimes.calledNs[at - 1] + spacingNs);
            calledUs.push_back(double(g_adapterTimes.calledNs[at] - released) / 1000.0);
            sentUs.push_back(double(g_adapterTimes.sentNs[at] - released) / 1000.0);
        }
        lastCallNs = g_adapterTimes.calledNs.back();
        state.ResumeTiming();
    }
    if (!calledUs.empty()) {
        state.counters["samples"] = double(calledUs.size());
        state.counters["p50_us"] = nearestRank(calledUs, 50);
        state.counters["p99_us"] = nearestRank(calledUs, 99);
        state.counters["sent_p50_us"] = nearestRank(sentUs, 50);
        state.counters["sent_p99_us"] = nearestRank(sentUs, 99);
    }
    state.SetItemsProcessed(state.iterations() * burst);
    manager.stopAllUnits();
    SinkAdapter::uninstall();
}

// One producer, the unit's thread as the consumer.
void commandQueueThroughput(benchmark::State &state)
{
    LOCTradeCommandQueue queue;
    const int batch = 1000;
    for (auto _ : state) {
        std::thread producer([&] {
            for (int i = 0; i < batch; ++i)
                queue.push(new LOCTradeCommandBase, i % 8 == 0);
        });
        for (int taken = 0; taken < batch; ++taken) {
            LOCTradeCommandBase *command = nullptr;
            while (!queue.pop(command, std::chrono::milliseconds(1000))) {
            }
            delete command;
        }
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// 1,000 orders each: one at a time on an idle unit, and ten bursts of 100.
BENCHMARK(orderPathLatency)->ArgName("burst")->Arg(1)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(orderPathLatency)->ArgName("burst")->Arg(100)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(commandQueueThroughput)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return OrderPathFigures::runQuietly(argc, argv);
}
