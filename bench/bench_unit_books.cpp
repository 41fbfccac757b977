// A trading unit's books on a busy day: the cost of one broker return (an
// order update or a fill), applied to the account's book as the adapter
// applies it and announced by the unit, with 20,000 orders and 20,000 fills
// already booked, against an empty book (the two figures should match: the
// book finds its orders through a hash index); the cost of one quote valued against 50 positions
// (cache, valuation, funds); and the unit's memory over 100,000 fills, each
// of which makes the unit ask for the funds and the position (commands it
// makes and frees itself), which must stay flat.
#include "SinkAdapter.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/InstrumentModel.h"
#include "model/LOCBrokerTradingParams.h"
#include "support/LOCUnitStandIn.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

LOCOrderModel orderNumber(int n, int traded)
{
    LOCOrderModel order;
    order.orderKey = QString("1|1|%1").arg(n);
    order.instrumentId = "rb2405";
    order.direction = LOCTradeDirectionType_Buy;
    order.offset = LOCTradeOffsetType_Open;
    order.limitPrice = 3900.0;
    order.volume = 5;
    order.volumeTraded = traded;
    order.volumeRemaining = 5 - traded;
    order.orderSysId = QString::number(1000000 + n);
    return order;
}

LOCTradeModel fillNumber(int n)
{
    LOCTradeModel trade;
    trade.tradeIdOfFill = QString::number(5000000 + n);
    trade.exchangeCode = "SHFE";
    trade.instrumentId = "rb2405";
    trade.direction = LOCTradeDirectionType_Buy;
    trade.price = 3900.0;
    trade.volume = 1;
    trade.orderKey = QString("1|1|%1").arg(n);
    return trade;
}

// What the adapter does with an order return: applies it to the unit's book
// and tells the unit what the book did. The number of announcements.
int tellOrder(LOCTradeProcessUnit &unit, const LOCOrderModel &order)
{
    LOCAccountBook::OrderReturn returned;
    returned.order = order;
    LOCOrderModel booked;
    const LOCAccountBook::OrderOutcome outcome = unit.book().bookOrderReturn(
        returned,
        [&](LOCOrderModel &known) {
            known = order;
            known.volumeNotFilled = order.volume;
        },
        booked);
    if (outcome == LOCAccountBook::OrderUnchanged)
        return 0;
    unit.receiver().onRtnOrder(nullptr, booked,
                    outcome == LOCAccountBook::OrderAdded ? LOCOrderModelChangeType_New : LOCOrderModelChangeType_Update);
    return 1;
}

// The same for a fill.
int tellFill(LOCTradeProcessUnit &unit, const LOCTradeModel &fill)
{
    LOCAccountBook::BookedFill booked;
    if (!unit.book().bookFill({fill, fill.instrumentId}, fill.orderKey, LOCAccountBook::AllLists, booked))
        return 0;
    int told = 0;
    if (booked.positionMoved)
        unit.receiver().onRtnPosition(nullptr, booked.position, booked.change);
    if (booked.orderMoved) {
        unit.receiver().onRtnOrder(nullptr, booked.order, LOCOrderModelChangeType_Update);
        ++told;
    }
    if (booked.tradeBooked) {
        unit.receiver().onRtnTrade(nullptr, booked.trade);
        ++told;
    }
    return told;
}

// A running unit of account 1 on a sink front, and how many order updates
// and fills it has signalled.
class SinkUnit
{
public:
    SinkUnit()
    {
        SinkAdapter::install(front, [](LOCTraderCallbackBase *callback) { return std::make_unique<SinkAdapter>(callback); });
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, &manager,
                         [this] { ++handled; }, Qt::DirectConnection);
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderTrade, &manager, [this] { ++handled; },
                         Qt::DirectConnection);
        unit = SinkAdapter::startUnit(manager);
    }

    ~SinkUnit()
    {
        manager.stopAllUnits();
        SinkAdapter::uninstall();
    }

    void waitHandled(int count) const
    {
        while (handled.load() < count)
            std::this_thread::yield();
    }

    SinkFront front;
    LOCTradeProcessManager manager;
    std::atomic<int> handled{0};
    std::shared_ptr<LOCTradeProcessUnit> unit;
};

void unitReturns(benchmark::State &state)
{
    const int booked = int(state.range(0));
    SinkUnit sink;
    const std::shared_ptr<LOCTradeProcessUnit> &unit = sink.unit;
    if (!unit) {
        state.SkipWithError("the unit did not start");
        return;
    }
    // A fill of a running unit also asks for the funds, paced by the broker's
    // query spacing; out of the running state the unit books it and stops
    // there, so the figure is the booking's.
    LOCUnitStandIn::lifecycle(*unit).setUnitState(LOCTradeProcessUnit::UnitState_Disconnecting);
    InstrumentModel rebar;
    rebar.instrumentID = "rb2405";
    rebar.productID = "rb";
    rebar.volumeMultiple = 10;
    MarketInstrumentManager::instance()->setInstruments({rebar});
    constexpr int batch = 1000;
    const int updated = std::max(booked, batch);
    int expected = 0;
    for (int n = 0; n < booked; ++n) {
        expected += tellOrder(*unit, orderNumber(n, 0));
        expected += tellFill(*unit, fillNumber(n));
    }
    sink.waitHandled(expected);

    int nextFill = booked;
    for (auto _ : state) {
        for (int i = 0; i < batch / 2; ++i) {
            // The order's return, then its fill.
            const int n = (nextFill * 7919) % updated;
            LOCTradeModel fill = fillNumber(nextFill++);
            fill.orderKey = orderNumber(n, 0).orderKey;
            expected += tellOrder(*unit, orderNumber(n, 1));
            expected += tellFill(*unit, fill);
        }
        sink.waitHandled(expected);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["booked"] = booked;
}

void quoteValuation(benchmark::State &state)
{
    constexpr int positionCount = 50;
    QList<InstrumentModel> instruments;
    LOCTradeProcessManager manager;
    LOCTradeProcessUnit unit(&manager);
    QStringList registered;
    for (int i = 0; i < positionCount; ++i) {
        InstrumentModel instrument;
        instrument.instrumentID = QString("bq%1").arg(2400 + i);
        instrument.productID = "bq";
        instrument.productClass = "1";
        instrument.volumeMultiple = 10;
        instruments.append(instrument);
        LOCInvestorPositionModel position;
        position.instrumentId = instrument.instrumentID;
        position.direction = i % 2 ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
        position.yesterdayVolume = 2;
        position.yesterdayAveragePrice = 3000.0;
        position.todayVolume = 3;
        position.todayAveragePrice = 3010.0;
        position.position = 5;
        position.openCost = 5 * 10 * 3006.0;
        LOCAccountBook::Locked(unit.book())->positions.append(position);
        registered.append(instrument.instrumentID);
    }
    unit.valuation().setQuoteRegistrations(registered);
    MarketInstrumentManager::instance()->setInstruments(instruments);
    LOCBrokerTradingParams params;
    params.algorithm = '2';
    unit.valuation().takeLoginTerms({}, params);
    InstrumentQuoteModel quote;
    int tick = 0;
    for (auto _ : state) {
        quote.instrumentID = instruments.at(tick % positionCount).instrumentID;
        // Every quote moves its price, so every one is valued.
        quote.lastPrice = 3000.0f + float(tick % 97);
        ++tick;
        unit.slotSimpleQuoteChanged(quote);
    }
    state.SetItemsProcessed(state.iterations());
    unit.valuation().setQuoteRegistrations({});
}

// Resident memory of the process, in KiB.
long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

void memoryOverFills(benchmark::State &state)
{
    constexpr int fills = 100000;
    SinkUnit sink;
    const std::shared_ptr<LOCTradeProcessUnit> &unit = sink.unit;
    if (!unit) {
        state.SkipWithError("the unit did not start");
        return;
    }
    // Unpaced, each fill's funds query and each position's query go out
    // at once (the sink answers none; the next one replaces it).
    unit->pacing().setOrderInsertIntervalMs(0);
    unit->pacing().setQueryIntervalMs(0);
    unit->pacing().setQueryGapMs(0);
    LOCInvestorPositionModel held;
    held.instrumentId = "rb2405";
    held.position = 1;
    held.todayVolume = 1;
    unit->receiver().onRtnPosition(nullptr, held, LOCPositionModelChangeType_New);
    // One trade id: the trade book keeps one entry (a repeated fill is
    // dropped), so what grows is what the unit leaves behind. The order
    // return beside each fill moves money as well, and is what is counted.
    const LOCTradeModel fill = fillNumber(0);
    const LOCOrderModel order = orderNumber(0, 1);
    unit->receiver().onRtnOrder(nullptr, order, LOCOrderModelChangeType_New);
    unit->receiver().onRtnTrade(nullptr, fill);
    sink.waitHandled(2);
    const int framesBefore = sink.front.frames;
    long growthKb = 0;
    for (auto _ : state) {
        const long before = residentKb();
        const int start = sink.handled.load();
        for (int n = 1; n <= fills; ++n) {
            unit->receiver().onRtnTrade(nullptr, fill);
            unit->receiver().onRtnPosition(nullptr, held, LOCPositionModelChangeType_Update);
            unit->receiver().onRtnOrder(nullptr, order, LOCOrderModelChangeType_Update);
            sink.waitHandled(start + n);
        }
        growthKb = residentKb() - before;
    }
    state.counters["fills"] = fills;
    state.counters["queries_sent"] = sink.front.frames - framesBefore;
    state.counters["rss_growth_kb"] = double(growthKb);
    state.counters["bytes_per_fill"] = double(growthKb) * 1024.0 / fills;
}

BENCHMARK(unitReturns)->Arg(0)->Arg(5000)->Arg(20000)->Arg(40000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(quoteValuation);
BENCHMARK(memoryOverFills)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
