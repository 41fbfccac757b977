// An order, its acknowledgement, then the next order at once, as a chase or a
// stop that follows an acknowledgement does, on a unit of each domestic
// broker kind at that kind's own order and query spacing, while the funds
// every acknowledgement moved are asked for (the unit's funds queries, about
// one a second, answered after a few milliseconds). Reported:
//  - ack_p50_us, ack_p99_us: from the broker's acknowledgement to the unit's
//    books (the order update the unit signals);
//  - next_p50_us, next_p99_us: how long after its order spacing let it go
//    (the later of its placing and the previous order's send plus the
//    spacing) the next order reached the adapter;
//  - funds_queries: the funds queries the unit sent meanwhile.
// Percentiles are nearest-rank over all orders of a kind.
#include "OrderPathFigures.h"
#include "SinkAdapter.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "localctp/localunit/LOCUnitKinds.h"


#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using OrderPathFigures::nearestRank;
using OrderPathFigures::nowNs;

// How long the broker takes to acknowledge an order and to answer a funds
// query.
constexpr qint64 kAckNs = 1000000;
constexpr qint64 kFundsAnswerNs = 3000000;

// The broker's side: its callbacks run on a thread of their own, each when
// its time has come, as a vendor API's callback thread runs them.
class BrokerThread
{
public:
    BrokerThread()
        : worker([this] { run(); })
    {
    }
    ~BrokerThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        worker.join();
    }
    void at(qint64 dueNs, std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back({dueNs, std::move(task)});
            std::sort(tasks.begin(), tasks.end(), [](const Task &a, const Task &b) { return a.dueNs < b.dueNs; });
        }
        changed.notify_all();
    }

private:
    struct Task
    {
        qint64 dueNs;
        std::function<void()> run;
    };
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (tasks.empty() || tasks.front().dueNs > nowNs()) {
                const qint64 waitNs = tasks.empty() ? 10000000 : tasks.front().dueNs - nowNs();
                changed.wait_for(lock, std::chrono::nanoseconds(std::max<qint64>(waitNs, 0)));
                continue;
            }
            Task task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task.run();
            lock.lock();
        }
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread worker;
};

// What one order went through, by its reference.
struct OrderTimes
{
    qint64 placedNs = 0;
    qint64 sentNs = 0;
    qint64 ackedNs = 0;
    qint64 bookedNs = 0;
};

struct Record
{
    std::mutex lock;
    std::condition_variable booked;
    std::vector<OrderTimes> orders;
    std::atomic<int> fundsQueries{0};

    OrderTimes &of(int ref)
    {
        if (orders.size() <= std::size_t(ref))
            orders.resize(std::size_t(ref) + 1);
        return orders[std::size_t(ref)];
    }
};
Record g_record;

// The adapter of the sink, with a broker that acknowledges every order and
// answers every funds query.
class AckingAdapter : public SinkAdapter
{
public:
    explicit AckingAdapter(LOCTraderCallbackBase *callback)
        : SinkAdapter(callback)
    {
    }

    LOCRequestOutcome reqOrderInsert(QString instrumentId, QString orderRef, LOCTradeDirectionType direction,
                                     LOCTradeOffsetType offset, double price, int volume,
                                     LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge) override
    {
        const int ref = orderRef.toInt();
        {
            std::lock_guard<std::mutex> lock(g_record.lock);
            g_record.of(ref).sentNs = nowNs();
        }
        LOCOrderModel order;
        order.orderKey = QStringLiteral("1|1|%1").arg(orderRef);
        order.instrumentId = instrumentId;
        order.direction = direction;
        order.offset = offset;
        order.limitPrice = price;
        order.volume = volume;
        order.volumeRemaining = volume;
        order.priceType = priceType;
        order.hedge = hedge;
        order.orderRef = ref;
        order.orderSysId = QString::number(1000000 + ref);
        order.status = LOCTradeOrderStatusType_NoTrade;
        broker.at(nowNs() + kAckNs, [this, order, ref] {
            {
                std::lock_guard<std::mutex> lock(g_record.lock);
                g_record.of(ref).ackedNs = nowNs();
            }
            unit->onRtnOrder(this, order, LOCOrderModelChangeType_New);
        });
        return LOCRequestOutcome::of(0, 0);
    }

    LOCRequestOutcome reqQryTradingAccount(const QString &) override
    {
        const int id = nextQueryId++;
        ++g_record.fundsQueries;
        broker.at(nowNs() + kFundsAnswerNs, [this, id] {
            const LOCRequestIds::Answer answering(id);
            LOCTradingAccountModel funds;
            funds.tradingDay = QStringLiteral("20240105");
            funds.available = 1000000.0;
            unit->onRspQryTradingAccount(this, funds, 0, QString());
        });
        return LOCRequestOutcome::of(id, 0);
    }

private:
    std::atomic<int> nextQueryId{5000};
    BrokerThread broker;
};

void orderAckNextOrder(benchmark::State &state)
{
    const int kind = int(state.range(0));
    SinkFront front;
    SinkAdapter::install(
        front, [](LOCTraderCallbackBase *callback) { return std::make_unique<AckingAdapter>(callback); }, kind);
    LOCTradeProcessManager manager;
    {
        std::lock_guard<std::mutex> lock(g_record.lock);
        g_record.orders.clear();
    }
    g_record.fundsQueries = 0;
    // The order update the unit signals on its own thread, as it reaches
    // the books; the strategy's thread (this one) waits for it.
    QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, &manager,
                     [](QString, LOCOrderModel order, OrderModelChangeType) {
                         {
                             std::lock_guard<std::mutex> lock(g_record.lock);
                             g_record.of(order.orderRef).bookedNs = nowNs();
                         }
                         g_record.booked.notify_all();
                     },
                     Qt::DirectConnection);
    const char *whyNot = nullptr;
    std::shared_ptr<LOCTradeProcessUnit> unit = SinkAdapter::startOrderingUnit(manager, whyNot);
    if (!unit) {
        state.SkipWithError(whyNot);
        return;
    }
    const qint64 spacingNs = qint64(LOCUnitKinds::orderInsertIntervalOf(kind)) * 1000000;
    int ref = 0;
    bool lost = false;
    for (auto _ : state) {
        ++ref;
        {
            std::lock_guard<std::mutex> lock(g_record.lock);
            g_record.of(ref).placedNs = nowNs();
        }
        manager.reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3901.0, 1, ref,
                               LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
        std::unique_lock<std::mutex> lock(g_record.lock);
        if (!g_record.booked.wait_for(lock, std::chrono::seconds(30), [&] { return g_record.of(ref).bookedNs != 0; })) {
            lost = true;
            break;
        }
    }
    if (lost) {
        state.SkipWithError("an acknowledgement never reached the books");
    } else {
        std::vector<double> ackUs;
        std::vector<double> nextUs;
        std::lock_guard<std::mutex> lock(g_record.lock);
        for (int i = 1; i <= ref; ++i) {
            const OrderTimes &t = g_record.of(i);
            ackUs.push_back(double(t.bookedNs - t.ackedNs) / 1000.0);
            if (i > 1) {
                const qint64 released = std::max(t.placedNs, g_record.of(i - 1).sentNs + spacingNs);
                nextUs.push_back(double(t.sentNs - released) / 1000.0);
            }
        }
        state.counters["ack_p50_us"] = nearestRank(ackUs, 50);
        state.counters["ack_p99_us"] = nearestRank(ackUs, 99);
        state.counters["next_p50_us"] = nearestRank(nextUs, 50);
        state.counters["next_p99_us"] = nearestRank(nextUs, 99);
        state.counters["funds_queries"] = double(g_record.fundsQueries.load());
    }
    state.SetItemsProcessed(state.iterations());
    manager.stopAllUnits();
    SinkAdapter::uninstall();
}

// About twelve seconds of orders per kind: VKT (orders 50 ms apart, queries
// 100 ms), QS (300, 1,200), CYD (300, 300), WH (200, 400); the front takes a
// query a second.
BENCHMARK(orderAckNextOrder)->ArgName("kind")->Arg(LOCCTPObjectType_Kiv)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(orderAckNextOrder)->ArgName("kind")->Arg(LOCCTPObjectType_QuanShang)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(orderAckNextOrder)->ArgName("kind")->Arg(LOCCTPObjectType_CYD)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(orderAckNextOrder)->ArgName("kind")->Arg(LOCCTPObjectType_WenHua)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return OrderPathFigures::runQuietly(argc, argv);
}
