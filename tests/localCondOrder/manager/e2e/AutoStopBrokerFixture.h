#pragma once

#include "CondOrderBrokerFixture.h"
#include "localCondOrder/manager/AutoStopSave.h"
#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localctp/localunit/BrokerLinkDrop.h"
#include "support/ThreadCall.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

// The lots of each buy close of rb2405 the account sent, in order.
inline QList<int> buyCloses(const QList<LOCOrderModel> &orders)
{
    QList<int> lots;
    for (const LOCOrderModel &sent : orders) {
        if (sent.instrumentId == "rb2405" && sent.direction == LOCTradeDirectionType_Buy
            && sent.offset != LOCTradeOffsetType_Open)
            lots << sent.volume;
    }
    return lots;
}

// Automatic stops on rb2405 at the simulated broker front, made by the stop
// engine on its own thread and watched by the price engine on the market
// simulator's walk (or, with quotesByHand, on the quotes the test hands it).
class AutoStopBrokerFixture : public CondOrderBrokerFixture
{
protected:
    void TearDown() override
    {
        stops.reset();
        CondOrderBrokerFixture::TearDown();
    }

    // The price engine's new orders are collected in added; insert: as
    // startEngine's.
    void startEngines(const AutoStopDetail &rebar, LocalPriceCondOrderManager::OrderInsert insert = {})
    {
        startEngine(std::move(insert));
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, &http,
                         [this](LocalPriceCondOrderModel order) { added << order; });
        ASSERT_NO_FATAL_FAILURE(startStops());
        AutoStopLossModel settings;
        settings.details.insert("rb", rebar);
        ASSERT_TRUE(saveSettings(*stops, settings));
    }

    // The stop engine on the price engine, with the stored settings (read
    // again at that pace when they cannot be read).
    void startStops(StoreRetryPace::Pauses settingsRetry = {})
    {
        LocalAutoStopLossManager::Services services;
        services.traderData = traders.get();
        services.tradeEngine = manager.get();
        services.priceEngine = engine.get();
        services.storeRetry = settingsRetry;
        MarketManager *quotes = market.get();
        services.heldQuote = [quotes](const QString &id) { return quotes->getInstrumentQuoteSnapshot(id); };
        services.tradingDay = [quotes] { return quotes->getTradingDay(); };
        stops = std::make_unique<LocalAutoStopLossManager>(services);
        stops->init();
        emit stops->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([&] { return stops->isRunning(); }));
    }

    // Stops on the position's average price, closed at the market.
    static AutoStopDetail onTheAverage(double stopLoss, double stopProfit)
    {
        AutoStopDetail detail;
        detail.stopLoss = stopLoss;
        detail.stopProfit = stopProfit;
        detail.orderPriceType = 1;
        return detail;
    }

    void order(LOCTradeDirectionType direction, double price, int orderRef)
    {
        trade(direction, LOCTradeOffsetType_Open, price, 1, orderRef);
    }

    void trade(LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price, int lots, int orderRef)
    {
        manager->reqOrderInsert("1", "rb2405", direction, offset, price, lots, orderRef,
                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    }

    int shortLots() { return lotsOf(LOCTradeDirectionType_Sell, &LOCInvestorPositionModel::position); }

    int lotsOf(LOCTradeDirectionType direction, qint32 LOCInvestorPositionModel::*lots)
    {
        int sum = 0;
        for (const LOCInvestorPositionModel &position : view().positions) {
            if (position.instrumentId == "rb2405" && position.direction == direction)
                sum += position.*lots;
        }
        return sum;
    }

    // The account's three long lots of earlier days closed, so that only the
    // short lots a test opens hold stops.
    void closeTheLongLots()
    {
        const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
        trade(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, now.lowerLimitPrice, 3, 39);
        ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    }

    // A command on the front's control port: its answer line.
    QString broker(const QString &command) { return sim.controlCommand(QStringLiteral("broker_control"), command); }

    // The walk's quote of rb2405 with its last price and best bid and ask at
    // price.
    InstrumentQuoteModel quoteAt(double price) const
    {
        InstrumentQuoteModel quote = market->getInstrumentQuoteSnapshot("rb2405");
        quote.lastPrice = price;
        quote.bidPrice1 = price;
        quote.askPrice1 = price;
        return quote;
    }

    // Both engines gone and started again, as the client restarts: the price
    // engine loads its orders before any login reaches the stop engine.
    void restartEngines()
    {
        stops.reset();
        engine.reset();
        startEngine();
        engine->startPriceCondOrderThread();
        ASSERT_NO_FATAL_FAILURE(startStops());
    }

    // The account's link drops and it logs in again (whileDown runs in
    // between); its statement is then confirmed again, as the trader does
    // after each login.
    void relogin(const std::function<void()> &whileDown = [] {})
    {
        ASSERT_TRUE(reconnectAccount([this](const QString &command) { return broker(command); }, *manager, *traders,
                                     account, whileDown, [this] { return loggedIn(account); }));
        confirmSettlement(manager->findUnit(QStringLiteral("1")));
        ASSERT_TRUE(waitFor([&] { return !view().settlementUnconfirmed; }, kLimitMs));
    }

    // Hands the price engine the quote and returns once it has evaluated it.
    void push(const InstrumentQuoteModel &quote)
    {
        engine->onSimpleQuotePushed(quote);
        ThreadCall::run(engine.get(), [] {});
    }

    // "offset lots compare base state" of the stored automatic stops that
    // work or are paused on that closing side, by id, one a line:
    // "3 2 <= 3995 0"; without the state when withState is false.
    QString storedStops(LOCTradeDirectionType closing, bool withState = true) const
    {
        return sqlite(QStringLiteral("select char(OFFSET) || ' ' || ORDERCOUNT || ' ' || "
                                     "(case COMPARECOND when 1 then '<=' else '>=' end) || ' ' || "
                                     "printf('%g', BASEPRICECOND) %1 from LocalPriceCond "
                                     "where isStopLossProfit = 1 and ISVALID = 1 and CONDORDERSTATE in (0, 3) "
                                     "and DIRECTION = %2 order by id")
                          .arg(withState ? QStringLiteral("|| ' ' || CONDORDERSTATE") : QString())
                          .arg(int(closing)));
    }

    // The trigger price of the stored stop-loss (or take-profit) of that
    // closing side and offset.
    double stopPrice(LOCTradeDirectionType closing, bool takeProfit, LOCTradeOffsetType offset) const
    {
        const bool greater = (closing == LOCTradeDirectionType_Sell) == takeProfit;
        return sqlite(QStringLiteral("select BASEPRICECOND from LocalPriceCond where isStopLossProfit = 1 and "
                                     "ISVALID = 1 and DIRECTION = %1 and OFFSET = %2 and COMPARECOND = %3 "
                                     "order by id desc limit 1")
                          .arg(int(closing))
                          .arg(int(offset))
                          .arg(greater ? 0 : 1))
            .toDouble();
    }

    std::unique_ptr<LocalAutoStopLossManager> stops;
    QList<LocalPriceCondOrderModel> added;
};
