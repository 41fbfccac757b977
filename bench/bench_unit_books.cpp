// A trading unit's books on a busy day: the cost of one broker return (an
// order update or a fill) with 20,000 orders and 20,000 fills already booked,
// against an empty book (the two figures should match: the books are found
// through hash indexes); and the cost of one quote valued against 50
// positions (cache, valuation, funds).
#include "SinkAdapter.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/InstrumentModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <atomic>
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

void unitReturns(benchmark::State &state)
{
    const int booked = int(state.range(0));
    SinkFront front;
    SinkAdapter::install(front, [](LOCTraderCallbackBase *callback) { return std::make_unique<SinkAdapter>(callback); });
    LOCTradeProcessManager manager;
    std::atomic<int> handled{0};
    QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, &manager,
                     [&handled] { ++handled; }, Qt::DirectConnection);
    QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderTrade, &manager, [&handled] { ++handled; },
                     Qt::DirectConnection);
    std::shared_ptr<LOCTradeProcessUnit> unit = SinkAdapter::startUnit(manager);
    if (!unit) {
        state.SkipWithError("the unit did not start");
        return;
    }
    // A fill of a running unit also asks for the funds, paced by the broker's
    // query spacing; out of the running state the unit books it and stops
    // there, so the figure is the booking's.
    unit->unitState = LOCTradeProcessUnit::UnitState_Disconnecting;
    const auto waitHandled = [&](int count) {
        while (handled.load() < count)
            std::this_thread::yield();
    };
    for (int n = 0; n < booked; ++n) {
        unit->onRtnOrder(nullptr, orderNumber(n, 0), LOCOrderModelChangeType_New);
        unit->onRtnTrade(nullptr, fillNumber(n));
    }
    waitHandled(2 * booked);

    constexpr int batch = 1000;
    const int updated = std::max(booked, batch);
    int nextFill = booked;
    int expected = handled.load();
    for (auto _ : state) {
        for (int i = 0; i < batch / 2; ++i) {
            unit->onRtnOrder(nullptr, orderNumber((nextFill * 7919) % updated, 1), LOCOrderModelChangeType_Update);
            unit->onRtnTrade(nullptr, fillNumber(nextFill++));
        }
        expected += batch;
        waitHandled(expected);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["booked"] = booked;
    manager.stopAllUnits();
    SinkAdapter::uninstall();
}

void quoteValuation(benchmark::State &state)
{
    constexpr int positionCount = 50;
    QList<InstrumentModel> instruments;
    LOCTradeProcessManager manager;
    LOCTradeProcessUnit unit(&manager);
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
        unit.positions.append(position);
        unit.quoteRegistrations.append(instrument.instrumentID);
    }
    MarketInstrumentManager::instance()->setInstruments(instruments);
    unit.brokerTradingParams[1] = '2';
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
    unit.quoteRegistrations.clear();
}

BENCHMARK(unitReturns)->Arg(0)->Arg(5000)->Arg(20000)->Arg(40000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(quoteValuation);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
