#pragma once

#include "db/LocalDbTest.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/SqliteTool.h"
#include "support/ThreadCall.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"

#include <QFile>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The quote registrations an engine asked for, in order.
class RecordingRegistrar
{
public:
    struct Call {
        QuoteRegistType type;
        QStringList ids;
    };

    LocalPriceCondOrderManager::QuoteRegistrar function()
    {
        return [this](IQuoteDataListener *, QuoteRegistType type, bool, QStringList ids,
                      MarketManager::RegistCallback) {
            std::function<void()> wait;
            {
                std::lock_guard<std::mutex> lock(mutex);
                calls.push_back({type, ids});
                wait = whileWaiting;
            }
            if (wait)
                wait();
            return true;
        };
    }

    // Runs in each registration, on the registering thread, as the wait for
    // the market-data server's answer does (it runs the thread's events).
    void setWhileWaiting(std::function<void()> wait)
    {
        std::lock_guard<std::mutex> lock(mutex);
        whileWaiting = std::move(wait);
    }

    std::vector<Call> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::vector<Call> calls;
    std::function<void()> whileWaiting;
};

// Stands for the trade engine's order and cancel requests: records each one
// and answers it with the result set for its kind, or keeps it open (answer
// later with answer()).
class FakeOrderPort
{
public:
    static constexpr int holdAnswer = 1;

    struct Request {
        bool cancel = false;
        QString tradeId;
        QString target; // instrument of an order, key of a cancel
        LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
        double price = 0.0;
        int volume = 0;
        int orderRef = 0;
        LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType_LimitPrice;
        LOCTradeCommandCallback callback;
    };

    LocalPriceCondOrderManager::OrderInsert insert()
    {
        return [this](const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction,
                      LOCTradeOffsetType offset, double price, int volume, int orderRef,
                      LOCTradeOrderPriceType priceType, LOCTradeHedgeType, LOCTradeCommandCallback callback) {
            const Request request{false,  tradeId,  instrumentId, direction, offset,
                                  price,  volume,   orderRef,     priceType, callback};
            if (beforeInsert)
                beforeInsert(request);
            record(request, insertAnswer);
        };
    }

    LocalPriceCondOrderManager::OrderAction cancel()
    {
        return [this](const QString &tradeId, const QString &orderKey, LOCTradeCommandCallback callback) {
            Request request;
            request.cancel = true;
            request.tradeId = tradeId;
            request.target = orderKey;
            request.callback = callback;
            record(request, cancelAnswer);
        };
    }

    std::vector<Request> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    std::vector<Request> inserts()
    {
        std::vector<Request> result;
        for (const Request &request : snapshot()) {
            if (!request.cancel)
                result.push_back(request);
        }
        return result;
    }

    // Answers a held request on the engine's thread, as the trade engine's
    // callback wrapper does.
    void answer(QObject *engine, int index, int result)
    {
        LOCTradeCommandCallback callback;
        {
            std::lock_guard<std::mutex> lock(mutex);
            callback = requests.at(index).callback;
        }
        ThreadCall::run(engine, [callback, result] { complete(callback, result); });
    }

    // Forgets every request and answers orders at once with success again.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.clear();
        insertAnswer = 0;
        cancelAnswer = holdAnswer;
    }

    std::atomic<int> insertAnswer{0};
    std::atomic<int> cancelAnswer{holdAnswer};
    // Runs on the engine's thread as each order request arrives, before it
    // is recorded; set before the engine starts.
    std::function<void(const Request &)> beforeInsert;

private:
    static void complete(const LOCTradeCommandCallback &callback, int result)
    {
        LOCTradeCommandBase command;
        command.result = result;
        callback(&command);
    }

    void record(const Request &request, int answer)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
        }
        if (answer != holdAnswer)
            complete(request.callback, answer);
    }

    std::mutex mutex;
    std::vector<Request> requests;
};

// An engine on its own thread over a temporary client.sqlite, reference data
// of its own, a trader-data manager with account "1" logged in, a recording
// registrar and a fake order port. Quotes come from a third thread.
// Public: the table-driven tests hand the fixture to their cases.
class PriceCondEngineTest : public StartedDbTest
{
public:
    static constexpr const char *tradingDay = "20261214";

    void SetUp() override
    {
        StartedDbTest::SetUp();
        instruments.setInstruments({instrument("rb2405", "rb", 1.0, "20270415"),
                                    instrument("IF2501", "IF", 0.2, "20270117"),
                                    instrument("cu2301", "cu", 10.0, "20230115"),
                                    instrument("ag2412", "ag", 1.0, ""),
                                    instrument("sc2503", "sc", 0.5, "20270301")});
        products.setProducts({product("rb", 1.0f), product("IF", 0.2f), product("cu", 10.0f), product("ag", 1.0f),
                              product("sc", 0.5f)});
        for (const char *id : {"rb", "IF", "cu", "ag", "sc"})
            products.setProductTradeStatus(id, 2);
        traders.setClock([this] { return clockMs.load(); });
        AccountModel account;
        account.id = 1;
        account.accountName = "880001";
        traders.addAccount(account);
        traders.slotLOCTraderStatusChanged("1", TraderStatus_Normal);
    }

    void TearDown() override
    {
        engine.reset();
        StartedDbTest::TearDown();
    }

    static InstrumentModel instrument(const QString &id, const QString &productId, double tick, const QString &expire)
    {
        InstrumentModel model;
        model.instrumentID = id;
        model.productID = productId;
        model.productClass = "1";
        model.priceTick = tick;
        model.expireDate = expire;
        return model;
    }

    static ProductModel product(const QString &id, float tick)
    {
        ProductModel model;
        model.productID = id;
        model.tick = tick;
        model.valid = true;
        return model;
    }

    // A sell close of rb2405 at a stored price of 3500 once the last price
    // reaches 3400 or less, on one quote.
    static LocalPriceCondOrderModel baseOrder()
    {
        LocalPriceCondOrderModel order;
        order.accountId = "1";
        order.accountName = "880001";
        order.instrumentId = "rb2405";
        order.tradingDay = QString(tradingDay).toInt();
        order.validType = 1;
        order.direction = LOCTradeDirectionType_Sell;
        order.offset = LOCTradeOffsetType_Close;
        order.hedgeType = LOCTradeHedgeType_Speculation;
        order.orderCount = 1;
        order.orderPriceType = '5';
        order.orderPrice = 3500;
        order.condOrderPriceType = 0;
        order.sumCond = 1;
        order.compareCond = 1;
        order.basePriceCond = 3400;
        return order;
    }

    static InstrumentQuoteModel quote(float last, float bid = InstrumentQuoteModel::absentPrice,
                                      float ask = InstrumentQuoteModel::absentPrice, const QString &id = "rb2405")
    {
        InstrumentQuoteModel model;
        model.instrumentID = id;
        model.lastPrice = last;
        model.bidPrice1 = bid;
        model.askPrice1 = ask;
        model.upperLimitPrice = 3800;
        model.lowerLimitPrice = 3200;
        return model;
    }

    void startEngine(int cancelWaitMs = 3000)
    {
        LocalPriceCondOrderManager::Services services;
        services.instruments = &instruments;
        services.products = &products;
        services.traders = &traders;
        services.tradeEngine = &tradeEngine;
        services.market = &market;
        services.registrar = registrar.function();
        services.tradingDay = [this] {
            std::lock_guard<std::mutex> lock(dayMutex);
            return currentDay;
        };
        services.brokerDay = [this](const QString &) {
            std::lock_guard<std::mutex> lock(dayMutex);
            return brokerDay.toInt();
        };
        services.insert = port.insert();
        services.cancel = port.cancel();
        services.loggedIn = [this] { return loggedIn.load(); };
        services.cancelWaitMs = cancelWaitMs;
        services.steadyMs = [this] { return steadyMs.load(); };
        services.storeRetry = storeRetry;
        engine = std::make_unique<LocalPriceCondOrderManager>(services);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, engine.get(),
                         [this](LocalPriceCondOrderModel order) { record(added, order.id); }, Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalDeletePriceCondOrder, engine.get(),
                         [this](int id) { record(deleted, id); }, Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalUpdatePriceCondOrder, engine.get(),
                         [this](LocalPriceCondOrderModel order) {
                             std::lock_guard<std::mutex> lock(signalMutex);
                             updates.push_back(order);
                         },
                         Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, engine.get(),
                         [this](int id, LocalCondOrderState state, QString memo) {
                             if (state == LocalCondOrderState_Triggered)
                                 record(triggered, id);
                             else if (state == LocalCondOrderState_Expired)
                                 record(expired, id);
                             std::lock_guard<std::mutex> lock(signalMutex);
                             states.push_back({id, state, memo});
                         },
                         Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalInitTableWidget, engine.get(),
                         [this](QList<LocalPriceCondOrderModel> list) {
                             std::vector<int> ids;
                             for (const LocalPriceCondOrderModel &order : list)
                                 ids.push_back(order.id);
                             std::lock_guard<std::mutex> lock(signalMutex);
                             initialLists.push_back(ids);
                         },
                         Qt::DirectConnection);
        engine->init();
    }

    // Adds through the producers' signal; the id the database gave it. Returns
    // once what the add handed on has run too: the engine reports the new
    // order before it queues the order's quote registration, and a change
    // the test makes next must not overtake that registration.
    int add(const LocalPriceCondOrderModel &order)
    {
        const size_t before = snapshot(added).size();
        emit engine->signalAddLocalPriceCondOrderModel(order);
        EXPECT_TRUE(waitFor([&] { return snapshot(added).size() > before; }));
        drain();
        return snapshot(added).back();
    }

    // A stop pair on the long rb2405 lots: the stop-loss at 3400, the
    // take-profit at 3600.
    std::pair<int, int> addPair()
    {
        const QUuid pair = QUuid::createUuid();
        LocalPriceCondOrderModel stopLoss = baseOrder();
        stopLoss.isStopLossProfit = 2;
        stopLoss.stopLossProfitOrderId = pair;
        LocalPriceCondOrderModel takeProfit = stopLoss;
        takeProfit.compareCond = 0;
        takeProfit.basePriceCond = 3600;
        const int sl = add(stopLoss);
        const int tp = add(takeProfit);
        return {sl, tp};
    }

    // Refuses every write of the engine's orders, as a full disk does.
    static constexpr const char *refuseAll =
        "create trigger refuseAll before update on LocalPriceCond begin select raise(abort, 'disk full'); end;";

    // The engine's notes beside the database (UnstoredFirings).
    static QString notesPath() { return DataDirectory::filePath(QStringLiteral("LocalPriceCond.unstored")); }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What the log view says of the other half of a pair deleted once the
    // broker took its partner.
    static QString deletedForItsPartner(int half, int partner)
    {
        return QStringLiteral("价格条件单ID:%1 合约：rb2405 已删除：同一止损止盈对中关联的条件单ID:%2已被柜台接受")
            .arg(half)
            .arg(partner);
    }

    // "id|state|isValid|firingRef" of the two orders.
    QString rows(int first, int second)
    {
        return sqlite(QStringLiteral("select id, CONDORDERSTATE, ISVALID, firingRef from LocalPriceCond "
                                     "where id in (%1, %2) order by id")
                          .arg(first)
                          .arg(second));
    }

    // Lets the engine's thread finish every event queued so far, and the
    // answers those events queued in turn.
    void drain()
    {
        for (int round = 0; round < 3; ++round)
            ThreadCall::run(engine.get(), [] {});
    }

    // What the broker answers about an order the engine sent, as the trade
    // engine reports it: taken (numbered by the exchange) or refused.
    LOCOrderModel brokerOrder(const FakeOrderPort::Request &request)
    {
        LOCOrderModel order;
        order.orderKey = QStringLiteral("1|1|%1").arg(request.orderRef);
        order.instrumentId = request.target;
        order.direction = request.direction;
        order.offset = request.offset;
        order.volume = request.volume;
        order.orderRef = request.orderRef;
        order.status = LOCTradeOrderStatusType_NoTrade;
        return order;
    }

    void brokerTakes(const FakeOrderPort::Request &request)
    {
        LOCOrderModel order = brokerOrder(request);
        order.orderSysId = QStringLiteral("  %1").arg(request.orderRef);
        emit tradeEngine.signalLOCTraderOrderUpdate(request.tradeId, order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        drain();
    }

    void brokerRefuses(const FakeOrderPort::Request &request, const QString &reason, int errorId = 30)
    {
        LOCOrderModel order = brokerOrder(request);
        order.status = LOCTradeOrderStatusType_Error;
        emit tradeEngine.signalLOCTraderOrderError(request.tradeId, LOCRtnErrOrderType_ErrRtnOrderInsert, errorId,
                                                   reason, order);
        drain();
    }

    // The trading day the engine reads from now on, the market's and the
    // broker's alike.
    void moveTradingDay(const QString &day)
    {
        std::lock_guard<std::mutex> lock(dayMutex);
        currentDay = day;
        brokerDay = day;
    }

    // The market server's trading day alone (empty: none yet).
    void moveMarketDay(const QString &day)
    {
        std::lock_guard<std::mutex> lock(dayMutex);
        currentDay = day;
    }

    // The trading day the broker gives the account's login alone (empty:
    // none given).
    void moveBrokerDay(const QString &day)
    {
        std::lock_guard<std::mutex> lock(dayMutex);
        brokerDay = day;
    }

    // The market-data manager reports a trading day.
    void reportTradingDay(const QString &day)
    {
        QuoteServerStatusModel status;
        status.tradingDay = day;
        emit market.signalQuoteServerStatus(status);
        drain();
    }

    // The quote comes from a thread that is neither the test's nor the
    // engine's, as from the market-data manager.
    void push(const InstrumentQuoteModel &model)
    {
        std::thread market([&] { engine->onSimpleQuotePushed(model); });
        market.join();
        drain();
    }

    // The sqlite3 tool's answer, rows on lines, columns split by "|".
    QString sqlite(const QString &sql) { return SqliteTool::output(databasePath(), sql).trimmed(); }

    std::vector<int> snapshot(const std::vector<int> &list)
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        return list;
    }

    void record(std::vector<int> &list, int id)
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        list.push_back(id);
    }

    MarketInstrumentManager instruments;
    MarketProductManager products;
    LOCTradeProcessManager tradeEngine;
    // Never started: only the source of trading-day reports.
    MarketManager market;
    RiskSettingManager risk;
    TraderDataManager traders{&tradeEngine, &risk};
    RecordingRegistrar registrar;
    FakeOrderPort port;
    std::atomic<bool> loggedIn{true};
    std::atomic<qint64> clockMs{1000000};
    // The engine's steady clock, which paces its tries of a database that
    // refuses writes, and that pace (set before startEngine).
    std::atomic<qint64> steadyMs{0};
    StoreRetryPace::Pauses storeRetry;
    std::mutex dayMutex;
    QString currentDay = tradingDay;
    QString brokerDay = tradingDay;
    std::unique_ptr<LocalPriceCondOrderManager> engine;

    std::mutex signalMutex;
    std::vector<int> added;
    std::vector<int> deleted;
    std::vector<int> triggered;
    std::vector<int> expired;
    std::vector<LocalPriceCondOrderModel> updates;
    struct StateReport {
        int id;
        LocalCondOrderState state;
        QString memo;
    };
    std::vector<StateReport> states;
    std::vector<std::vector<int>> initialLists;
};
