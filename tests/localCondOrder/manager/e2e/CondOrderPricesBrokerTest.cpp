#include "FractionalTickBrokerFixture.h"
#include "localCondOrder/manager/AutoStopSave.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localCondOrder/manager/MarketThreadQuote.h"
#include "model/CloseTodayRule.h"
#include "support/ThreadCall.h"

#include <QUuid>

#include <atomic>

namespace {

// What a price and a time condition of the demo account share.
template <class Order>
Order conditionOf(const FractionalTick &t, LOCTradeDirectionType direction, LOCTradeOffsetType offset, char rule,
                  const QString &accountName, const QString &tradingDay)
{
    Order order;
    order.accountId = QStringLiteral("1");
    order.accountName = accountName;
    order.instrumentId = QString::fromLatin1(t.instrument);
    order.validType = 1;
    order.tradingDay = tradingDay.toInt();
    order.direction = direction;
    order.offset = offset;
    order.hedgeType = LOCTradeHedgeType_Speculation;
    order.orderCount = 1;
    order.orderPriceType = rule;
    return order;
}

// The quote of the instrument moved whole ticks down, as floats.
InstrumentQuoteModel movedDown(InstrumentQuoteModel quote, const FractionalTick &t, int ticks)
{
    const float step = float(t.tick) * float(ticks);
    quote.lastPrice -= step;
    quote.bidPrice1 -= step;
    quote.askPrice1 -= step;
    return quote;
}

} // namespace

// Price, stop and time conditions fired on quotes of single-precision
// prices, at the simulated broker front with fractional ticks: the front
// takes every order they send, each at the decimal price on the tick.
class CondOrderPricesBrokerTest : public WithFractionalTicks<DemoAccountBrokerFixture>
{
protected:
    void TearDown() override
    {
        stops.reset();
        priceEngine.reset();
        timeEngine.reset();
        WithFractionalTicks::TearDown();
    }

    void loginDemo()
    {
        WithFractionalTicks::loginDemo();
        tradingDay = view().tradingAccount.tradingDay;
    }

    void startPriceEngine()
    {
        LocalPriceCondOrderManager::Services services;
        services.instruments = &instruments;
        services.products = &products;
        services.traders = traderData.get();
        services.tradeEngine = manager.get();
        services.registrar = [](IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                MarketManager::RegistCallback) { return true; };
        services.tradingDay = [day = tradingDay] { return day; };
        services.loggedIn = [] { return true; };
        priceEngine = std::make_unique<LocalPriceCondOrderManager>(services);
        priceEngine->init();
    }

    // A price condition on the account that holds once the last price is at
    // or above the bid.
    LocalPriceCondOrderModel priceCondition(const FractionalTick &t, LOCTradeDirectionType direction,
                                            LOCTradeOffsetType offset, char rule, int extraTicks) const
    {
        LocalPriceCondOrderModel order = conditionOf<LocalPriceCondOrderModel>(t, direction, offset, rule,
                                                                               account.accountName, tradingDay);
        order.priceTick = extraTicks;
        order.condOrderPriceType = 0;
        order.sumCond = 1;
        order.compareCond = 0;
        order.basePriceCond = t.decimal(t.bid);
        return order;
    }

    // Adds the order and waits until the engine's thread has stored it.
    void addPriceCondition(const LocalPriceCondOrderModel &order)
    {
        emit priceEngine->signalAddLocalPriceCondOrderModel(order);
        ThreadCall::run(priceEngine.get(), [] {});
    }

    void pushToPriceEngine(const InstrumentQuoteModel &quote)
    {
        pushFromMarketThread(priceEngine.get(), quote);
    }

    QString tradingDay;
    std::unique_ptr<LocalPriceCondOrderManager> priceEngine;
    std::unique_ptr<LocalAutoStopLossManager> stops;
    std::unique_ptr<LocalTimeCondOrderManager> timeEngine;
};

// The counter price with extra ticks, the over price (the product's tick,
// itself single precision) and the market price (a limit) of buys and sells.
TEST_F(CondOrderPricesBrokerTest, PriceConditionsSendPricesOnTheTick)
{
    loginDemo();
    startPriceEngine();
    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        addPriceCondition(priceCondition(t, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, '1', 2));
        addPriceCondition(priceCondition(t, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, '4', 0));
        addPriceCondition(priceCondition(t, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, '1', 1));
        addPriceCondition(priceCondition(t, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, '2', 0));
        pushToPriceEngine(t.quote());
        expectTakenAtFront(t.instrument,
                           {t.decimal(t.ask, 2), t.decimal(t.ask, 1), t.decimal(t.bid, -1), t.decimal(t.lower)});
    }
}

// The stops the automatic stop engine makes of an opening fill (per fill,
// two ticks away, sent at the counter price and one tick through it): the
// stop-loss closes at a price on the tick.
TEST_F(CondOrderPricesBrokerTest, AutomaticStopsSendPricesOnTheTick)
{
    loginDemo();
    startPriceEngine();
    LocalAutoStopLossManager::Services services;
    services.traderData = traderData.get();
    services.instruments = &instruments;
    services.products = &products;
    services.priceEngine = priceEngine.get();
    services.heldQuote = [](const QString &) { return InstrumentQuoteModel(); };
    services.tradingDay = [day = tradingDay] { return day; };
    stops = std::make_unique<LocalAutoStopLossManager>(services);
    stops->init();
    emit stops->signalStartAutoStopLossThread();
    ASSERT_TRUE(waitFor([&] { return stops->isRunning(); }));
    AutoStopDetail perFill;
    perFill.stopLoss = 2;
    perFill.stopProfit = 2;
    perFill.stopPriceType = 2;
    perFill.orderPriceType = 0;
    perFill.orderUdTick = 1;
    AutoStopLossModel settings;
    for (const FractionalTick &t : kFractionalTicks)
        settings.details.insert(QString::fromLatin1(t.product), perFill);
    ASSERT_TRUE(saveSettings(*stops, settings));
    std::atomic<int> added{0};
    QObject::connect(priceEngine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, priceEngine.get(),
                     [&](LocalPriceCondOrderModel) { ++added; }, Qt::DirectConnection);

    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        const int before = added;
        ASSERT_NO_FATAL_FAILURE(buyAtFront(t, 1));
        ASSERT_TRUE(waitFor([&] { return added == before + 2; }, kLimitMs));
        // Three ticks down: the stop-loss (two below the fill) fires.
        const InstrumentQuoteModel fallen = movedDown(t.quote(), t, 3);
        pushToPriceEngine(fallen);
        expectTakenAtFront(t.instrument, {t.decimal(fallen.bidPrice1, -1)}, 1);
    }
}

// A stop as the manual stop dialog makes it (the position's lots, sent two
// ticks through the counter price).
TEST_F(CondOrderPricesBrokerTest, ManualStopsSendPricesOnTheTick)
{
    loginDemo();
    startPriceEngine();
    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        ASSERT_NO_FATAL_FAILURE(buyAtFront(t, 1));
        const LOCTradeOffsetType offset =
            CloseTodayRule::appliesTo(QString::fromLatin1(t.exchange)) ? LOCTradeOffsetType_CloseToday
                                                                       : LOCTradeOffsetType_Close;
        LocalPriceCondOrderModel manual = priceCondition(t, LOCTradeDirectionType_Sell, offset, '1', 2);
        manual.isStopLossProfit = 2;
        manual.compareCond = 1;
        manual.basePriceCond = t.decimal(t.ask, -1);
        manual.stopLossProfitOrderId = QUuid::createUuid();
        addPriceCondition(manual);
        const InstrumentQuoteModel fallen = movedDown(t.quote(), t, 3);
        pushToPriceEngine(fallen);
        expectTakenAtFront(t.instrument, {t.decimal(fallen.bidPrice1, -2)}, 1);
    }
}

// Time conditions priced from a snapshot: the counter price, the over price
// and a sell's queue price.
TEST_F(CondOrderPricesBrokerTest, TimeConditionsSendPricesOnTheTick)
{
    loginDemo();
    LocalTimeCondOrderManager::Services services;
    services.traderData = traderData.get();
    services.tradeEngine = manager.get();
    services.instruments = &instruments;
    services.products = &products;
    services.clock = [] { return QDateTime::fromString(QStringLiteral("2024-01-03T09:00:30"), Qt::ISODate); };
    services.loggedIn = [] { return true; };
    services.tradingDay = [day = tradingDay] { return day; };
    services.fetchSnapshot = [](const QString &id, bool, bool) {
        LocalTimeCondOrderManager::SnapshotReply reply;
        for (const FractionalTick &t : kFractionalTicks) {
            if (id == QLatin1String(t.instrument)) {
                reply.result = 0;
                reply.quotes.append({id, t.quote()});
            }
        }
        return reply;
    };
    timeEngine = std::make_unique<LocalTimeCondOrderManager>(services);
    timeEngine->init();
    emit timeEngine->signalStartTimeCondOrder();

    const auto add = [&](const FractionalTick &t, LOCTradeDirectionType direction, char rule) {
        LocalTimeCondOrderModel order = conditionOf<LocalTimeCondOrderModel>(
            t, direction, LOCTradeOffsetType_Open, rule, account.accountName, tradingDay);
        order.time = QStringLiteral("09:00:00");
        order.creationTime = QStringLiteral("20240103 08:59:00");
        emit timeEngine->signalAddLocalTimeCondOrderModel(order);
    };
    for (const FractionalTick &t : kFractionalTicks) {
        add(t, LOCTradeDirectionType_Buy, '1');
        add(t, LOCTradeDirectionType_Buy, '4');
        add(t, LOCTradeDirectionType_Sell, '0');
    }
    QObject *engine = timeEngine.get();
    ThreadCall::run(engine, [engine] { QMetaObject::invokeMethod(engine, "checkTimeCondOrders"); });
    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        expectTakenAtFront(t.instrument, {t.decimal(t.ask), t.decimal(t.ask, 1), t.decimal(t.ask)});
    }
}
