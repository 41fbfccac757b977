// The trade engine's side of an order: from LOCTradeProcessManager's
// reqOrderInsert through the unit (at once when it is idle, otherwise its
// queue and main loop) to the adapter's
// reqOrderInsert (p50_us, p99_us), and on until the adapter's call of the
// simulated trader library (loaded from localctplib/ as the client loads it)
// has written to a sink front (sent_p50_us, sent_p99_us). Each order is
// placed only after the unit's order spacing has passed, so the latency
// excludes pacing. Also the command queue's throughput on its own.
#include "SinkAdapter.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandQueue.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<qint64> g_adapterCalledNs{0};
std::atomic<qint64> g_adapterSentNs{0};

// Notes when the order reached the adapter, and when the adapter had sent it.
class TimedSinkAdapter : public SinkAdapter
{
public:
    using SinkAdapter::SinkAdapter;

    bool reqOrderInsert(QString instrumentId, QString orderRef, LOCTradeDirectionType direction,
                        LOCTradeOffsetType offset, double price, int volume,
                        LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge) override
    {
        g_adapterCalledNs = nowNs();
        const bool sent = SinkAdapter::reqOrderInsert(instrumentId, orderRef, direction, offset, price,
                                                      volume, priceType, hedge);
        g_adapterSentNs = nowNs();
        return sent;
    }
};

void orderPathLatency(benchmark::State &state)
{
    SinkFront front;
    SinkAdapter::install(front, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<TimedSinkAdapter>(callback);
    });
    LOCTradeProcessManager manager;
    std::shared_ptr<LOCTradeProcessUnit> unit = SinkAdapter::startUnit(manager);
    if (!unit) {
        state.SkipWithError("the unit did not start");
        return;
    }
    const qint64 spacingNs = qint64(LOCTradeProcessUnit::orderInsertIntervalOf(LOCCTPObjectType_CYD)) * 1000000;
    std::vector<double> calledUs;
    std::vector<double> sentUs;
    int ref = 0;
    qint64 lastCallNs = 0;
    for (auto _ : state) {
        // Outside the measured time: the unit's spacing passes, the thread
        // idling between its events as a GUI thread does between clicks.
        state.PauseTiming();
        while (nowNs() - lastCallNs < spacingNs + 1000000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        g_adapterCalledNs = 0;
        g_adapterSentNs = 0;
        state.ResumeTiming();
        const qint64 asked = nowNs();
        manager.reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3901.0, 1,
                               ++ref, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
        while (g_adapterSentNs.load() == 0)
            std::this_thread::yield();
        lastCallNs = g_adapterCalledNs.load();
        calledUs.push_back(double(lastCallNs - asked) / 1000.0);
        sentUs.push_back(double(g_adapterSentNs.load() - asked) / 1000.0);
    }
    const auto percentile = [](std::vector<double> &values, std::size_t percent) {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, values.size() * percent / 100)];
    };
    if (!calledUs.empty()) {
        state.counters["p50_us"] = percentile(calledUs, 50);
        state.counters["p99_us"] = percentile(calledUs, 99);
        state.counters["sent_p50_us"] = percentile(sentUs, 50);
        state.counters["sent_p99_us"] = percentile(sentUs, 99);
    }
    state.SetItemsProcessed(state.iterations());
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

BENCHMARK(orderPathLatency)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(commandQueueThroughput)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::Level::Debug, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::Level::Info, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
