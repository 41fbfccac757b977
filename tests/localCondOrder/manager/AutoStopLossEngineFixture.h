#pragma once

#include "PriceCondEngineFixture.h"
#include "localCondOrder/manager/AutoStopSave.h"
#include "localCondOrder/manager/LocalAutoStopLossManager.h"

#include <QDateTime>

#include <algorithm>

// The automatic stop engine on its own thread, feeding the price engine of
// PriceCondEngineTest on another. Reference data: rb2405 (SHFE, tick 1),
// m2405 (DCE, tick 1), p2405 (DCE, tick 0.5), y2405 (DCE, tick 0.1), all of
// multiple 10 and margin ratio 0.1. The held quote is the one set in
// heldQuote.
class AutoStopLossEngineTest : public PriceCondEngineTest
{
public:
    void SetUp() override
    {
        PriceCondEngineTest::SetUp();
        instruments.setInstruments({stopInstrument("rb2405", "rb", "SHFE", 1.0), stopInstrument("m2405", "m", "DCE", 1.0),
                                    stopInstrument("p2405", "p", "DCE", 0.5), stopInstrument("y2405", "y", "DCE", 0.1)});
        products.setProducts({product("rb", 1.0f), product("m", 1.0f), product("p", 0.5f), product("y", 0.1f)});
        for (const char *id : {"rb", "m", "p", "y"})
            products.setProductTradeStatus(id, 2);
        startEngine();
        stops = makeStops();
        stops->init();
        emit stops->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([this] { return stops->isRunning(); }));
    }

    void TearDown() override
    {
        stops.reset();
        PriceCondEngineTest::TearDown();
    }

    // settingsRetry: the pace of the tries of a read of the settings.
    std::unique_ptr<LocalAutoStopLossManager> makeStops(StoreRetryPace::Pauses settingsRetry = {})
    {
        LocalAutoStopLossManager::Services services;
        services.storeRetry = settingsRetry;
        services.traderData = &traders;
        services.instruments = &instruments;
        services.products = &products;
        services.priceEngine = engine.get();
        services.heldQuote = [this](const QString &) {
            std::lock_guard<std::mutex> lock(quoteMutex);
            return heldQuote;
        };
        services.tradingDay = [this] {
            std::lock_guard<std::mutex> lock(dayMutex);
            return currentDay;
        };
        services.brokerDay = [this](const QString &) {
            std::lock_guard<std::mutex> lock(dayMutex);
            return brokerDay.toInt();
        };
        services.clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); };
        return std::make_unique<LocalAutoStopLossManager>(services);
    }

    static InstrumentModel stopInstrument(const QString &id, const QString &productId, const QString &exchange,
                                          double tick)
    {
        InstrumentModel model = instrument(id, productId, tick, "20270415");
        model.exchange = exchange;
        model.volumeMultiple = 10;
        model.longMarginRatio = 0.1;
        model.shortMarginRatio = 0.1;
        return model;
    }

    // Distances in ticks unless a unit is given; base price the position's
    // average price unless a type is given.
    static AutoStopDetail detail(double stopLoss, double stopProfit, double moveStopLoss = 0, int unit = 0,
                                 int stopPriceType = 0)
    {
        AutoStopDetail detail;
        detail.stopLoss = stopLoss;
        detail.stopProfit = stopProfit;
        detail.moveStopLoss = moveStopLoss;
        detail.udTickType = unit;
        detail.stopPriceType = stopPriceType;
        return detail;
    }

    void configure(const QString &code, const AutoStopDetail &setting)
    {
        AutoStopLossModel model;
        model.details.insert(code, setting);
        ASSERT_TRUE(saveSettings(*stops, model));
    }

    static LOCInvestorPositionModel position(const QString &instrument, LOCTradeDirectionType direction, int today,
                                             int yesterday, double todayPrice, double yesterdayPrice)
    {
        LOCInvestorPositionModel model;
        model.instrumentId = instrument;
        model.direction = direction;
        model.hedge = LOCTradeHedgeType_Speculation;
        model.todayVolume = today;
        model.yesterdayVolume = yesterday;
        model.position = today + yesterday;
        model.todayAveragePrice = todayPrice;
        model.yesterdayAveragePrice = yesterdayPrice;
        model.openAveragePrice = todayPrice;
        return model;
    }

    static LOCTradeModel fill(const QString &instrument, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                              double price, int volume)
    {
        LOCTradeModel model;
        model.instrumentId = instrument;
        model.direction = direction;
        model.offset = offset;
        model.hedge = LOCTradeHedgeType_Speculation;
        model.price = price;
        model.volume = volume;
        return model;
    }

    static LOCOrderModel workingOrder(const QString &instrument, LOCTradeDirectionType direction,
                                      LOCTradeOffsetType offset, int remaining)
    {
        LOCOrderModel order;
        order.instrumentId = instrument;
        order.direction = direction;
        order.offset = offset;
        order.status = LOCTradeOrderStatusType_NoTrade;
        order.volume = remaining;
        order.volumeRemaining = remaining;
        return order;
    }

    // Account "1" as the trader data hands it to its listeners.
    static TraderData account(const QList<LOCOrderModel> &orders = {})
    {
        TraderData data;
        data.tradeId = "1";
        data.account.id = 1;
        data.account.accountName = "880001";
        data.orders = orders;
        return data;
    }

    // Lets the stop engine handle what was handed to it so far (the GUI
    // thread hands the account changes over without waiting), then the
    // price engine what the stop engine handed on.
    void drain()
    {
        ThreadCall::run(stops.get(), [] {});
        PriceCondEngineTest::drain();
    }

    // As the trader data calls its listeners, on the test's (GUI) thread;
    // returns once the stop engine and then the price engine have handled
    // the change.
    void changePosition(const LOCInvestorPositionModel &model,
                        TraderDataManagerTypes::PositionChangeType type = TraderDataManagerTypes::PositionChangeType_Add,
                        const QList<LOCOrderModel> &orders = {})
    {
        TraderData data = account(orders);
        stops->positionChanged(&data, {model}, type);
        drain();
    }

    void trade(const LOCTradeModel &model)
    {
        TraderData data = account();
        stops->tradeChanged(&data, {model}, TraderDataManagerTypes::TradeChangeType_Add);
        drain();
    }

    // The working stop orders as stored, by id.
    static QList<LocalPriceCondOrderModel> storedStops()
    {
        QList<LocalPriceCondOrderModel> stored = LocalDBManager::instance()->getLocalPriceCond();
        std::sort(stored.begin(), stored.end(),
                  [](const LocalPriceCondOrderModel &a, const LocalPriceCondOrderModel &b) { return a.id < b.id; });
        return stored;
    }

    // "direction offset lots compare quote-price base", e.g. "1 3 2 <= 0 3995".
    static QString describe(const LocalPriceCondOrderModel &order)
    {
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(QChar(char(order.direction)))
            .arg(QChar(char(order.offset)))
            .arg(order.orderCount)
            .arg(order.compareCond == 1 ? "<=" : ">=")
            .arg(order.condOrderPriceType)
            .arg(QString::number(order.basePriceCond));
    }

    static QStringList describeAll(const QList<LocalPriceCondOrderModel> &orders)
    {
        QStringList lines;
        for (const LocalPriceCondOrderModel &order : orders)
            lines << describe(order);
        return lines;
    }

    std::mutex quoteMutex;
    InstrumentQuoteModel heldQuote;
    std::unique_ptr<LocalAutoStopLossManager> stops;
};
