#pragma once

#include "CondOrderFixture.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "support/MarketServerRedirect.h"
#include "support/MarketSimulatorProcess.h"
#include "support/ThreadCall.h"
#include "support/UserTextCapture.h"
#include "util/LogManager.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThreadPool>

#include <condition_variable>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Notes what the engine reports, on the engine's thread, where it lives
// (connected by signature, so no connection record of the test's own is
// shared with that thread).
class EngineReports : public QObject
{
    Q_OBJECT

public:
    QStringList states()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stateList;
    }

    QList<LocalTimeCondOrderModel> shown()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return shownList;
    }

    // What the order's row says beside its last state.
    QString memoOf(int id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return memos.value(id);
    }

public slots:
    void onState(int id, LocalCondOrderState state, QString memo);
    void onInitTable(QList<LocalTimeCondOrderModel> orders);

private:
    std::mutex mutex;
    QStringList stateList;
    QHash<int, QString> memos;
    QList<LocalTimeCondOrderModel> shownList;
};

// The engine on its own thread with a clock, a login gate, a trading day,
// snapshot answers and a trade engine of the test's own, which takes every
// order request unless told otherwise. 2024-01-03 is a Wednesday.
class LocalTimeCondOrderManagerTest : public CondOrderFixture
{
protected:
    struct SnapshotCall
    {
        QString instrumentId;
        bool outer;
        bool backup;
    };

    // An order request the engine made.
    struct Insert
    {
        QString tradeId;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        int orderRef;
    };
    static constexpr int noAnswer = 1;

    void SetUp() override
    {
        CondOrderFixture::SetUp();
        // One fetch at a time, in the order the engine asked: the servers
        // see the requests in that order.
        fetchPool.setMaxThreadCount(1);
        setNow("2024-01-03T09:00:00");
        startManager();
    }

    // A manager over the fixture's world, started as the trading window does.
    void startManager()
    {
        LocalTimeCondOrderManager::Services services;
        static_cast<CondOrderManagers &>(services) = managers();
        services.instruments = referenceData;
        services.clock = [this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load()); };
        services.loggedIn = [this] { return loggedIn.load(); };
        services.tradingDay = [this] { return marketDay.load() > 0 ? QString::number(marketDay.load()) : QString(); };
        services.brokerDay = [this](const QString &) { return brokerDay.load(); };
        services.storeRetry = storeRetry;
        if (!realSnapshots()) {
            services.fetchSnapshot = [this](const QString &id, bool outer, bool backup) {
                std::function<void()> meanwhile;
                LocalTimeCondOrderManager::SnapshotReply answer;
                {
                    std::unique_lock<std::mutex> lock(snapshotMutex);
                    snapshotCalls.push_back({id, outer, backup});
                    // The snapshot server holds its answer while told to.
                    holding = heldInstrument == id;
                    if (holding)
                        snapshotTaken.notify_all();
                    snapshotReleased.wait(lock, [&] { return heldInstrument != id; });
                    holding = false;
                    answer = backup ? backupReply : primaryReply;
                    meanwhile = std::exchange(duringSnapshot, nullptr);
                }
                if (meanwhile)
                    meanwhile();
                return answer;
            };
        }
        services.runFetch = [this](std::function<void()> fetch) {
            {
                std::lock_guard<std::mutex> lock(snapshotMutex);
                ++fetchesAsked;
            }
            fetchPool.start([this, fetch = std::move(fetch)] {
                fetch();
                std::lock_guard<std::mutex> lock(snapshotMutex);
                ++fetchesDone;
                snapshotTaken.notify_all();
            });
        };
        services.insert = [this](const QString &tradeId, const QString &, LOCTradeDirectionType direction,
                                 LOCTradeOffsetType offset, double, int, int orderRef, LOCTradeOrderPriceType,
                                 LOCTradeHedgeType, LOCTradeCommandCallback callback) {
            {
                std::lock_guard<std::mutex> lock(snapshotMutex);
                inserts.push_back({tradeId, direction, offset, orderRef});
            }
            LOCTradeCommandBase command;
            command.result = insertAnswer.load();
            if (callback && command.result != noAnswer)
                callback(&command);
        };
        manager = std::make_unique<LocalTimeCondOrderManager>(services);
        reports = std::make_unique<EngineReports>();
        QObject::connect(manager.get(), SIGNAL(signalStateTimeCondOrder(int, LocalCondOrderState, QString)), reports.get(),
                         SLOT(onState(int, LocalCondOrderState, QString)), Qt::DirectConnection);
        QObject::connect(manager.get(), SIGNAL(signalInitTableWidget(QList<LocalTimeCondOrderModel>)), reports.get(),
                         SLOT(onInitTable(QList<LocalTimeCondOrderModel>)), Qt::DirectConnection);
        manager->init();
        reports->moveToThread(manager->thread());
        emit manager->signalStartTimeCondOrder();
        sync();
    }

    void TearDown() override
    {
        holdSnapshotsOf(QString());
        fetchPool.waitForDone();
        manager.reset();
        CondOrderFixture::TearDown();
    }

    // The market-data HTTP API instead of the test's snapshot answers.
    virtual bool realSnapshots() const { return false; }

    void setNow(const char *isoTime)
    {
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate);
        ASSERT_TRUE(time.isValid());
        nowMs = time.toMSecsSinceEpoch();
    }

    // Waits until the engine's thread has handled everything sent to it, the
    // snapshots it asked for (but one the server holds) and what that handed
    // on in turn (a settled row is stored by a task of its own, after the
    // answer that settled it).
    void sync()
    {
        for (int round = 0; round < 3; ++round) {
            if (holdingSnapshot())
                waitUntilHeldFetchArrived();
            else
                fetchPool.waitForDone();
            ThreadCall::run(reports.get(), [] {});
        }
    }

    // A fetch handed to the pool reaches the server when a pool thread is
    // free: until then the engine asked for it but the server has not seen
    // it. Every fetch asked for is done, or the one ahead of the rest is
    // held at the server.
    void waitUntilHeldFetchArrived()
    {
        std::unique_lock<std::mutex> lock(snapshotMutex);
        snapshotTaken.wait(lock, [&] { return holding || heldInstrument.isEmpty() || fetchesDone == fetchesAsked; });
    }

    // The snapshot server holds its answers for the instrument (none: it
    // answers them all).
    void holdSnapshotsOf(const QString &instrumentId)
    {
        {
            std::lock_guard<std::mutex> lock(snapshotMutex);
            heldInstrument = instrumentId;
        }
        snapshotReleased.notify_all();
    }

    bool holdingSnapshot()
    {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        return !heldInstrument.isEmpty();
    }

    // One check at that time, and the trade engine's answers it brought.
    void tick(const char *isoTime)
    {
        setNow(isoTime);
        QObject *engine = manager.get();
        ThreadCall::run(engine, [engine] { QMetaObject::invokeMethod(engine, "checkTimeCondOrders"); });
        sync();
    }

    std::vector<Insert> sent()
    {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        return inserts;
    }

    // The order the engine sent, as the trade engine reports it.
    static LOCOrderModel reported(const Insert &insert)
    {
        LOCOrderModel order;
        order.orderKey = QStringLiteral("1|1|%1").arg(insert.orderRef);
        order.orderRef = insert.orderRef;
        order.direction = insert.direction;
        order.offset = insert.offset;
        order.status = LOCTradeOrderStatusType_NoTrade;
        return order;
    }

    // The broker took the order the engine sent (numbered by the exchange).
    void brokerTakes(const Insert &insert)
    {
        LOCOrderModel taken = reported(insert);
        taken.orderSysId = QStringLiteral("  %1").arg(insert.orderRef);
        emit engine.signalLOCTraderOrderUpdate("1", taken, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        sync();
    }

    // A fresh manager over an empty table, as after the case before.
    void startAfresh()
    {
        manager.reset();
        sqlite(QStringLiteral("delete from LocalTimeCond"));
        {
            std::lock_guard<std::mutex> lock(snapshotMutex);
            inserts.clear();
        }
        startManager();
    }

    static LocalTimeCondOrderModel order(const char *instrument, const char *time, int rule = '5', double price = 3500.0)
    {
        LocalTimeCondOrderModel model;
        model.accountId = QStringLiteral("1");
        model.accountName = QStringLiteral("acc1");
        model.instrumentId = QString::fromLatin1(instrument);
        model.direction = LOCTradeDirectionType_Buy;
        model.offset = LOCTradeOffsetType_Open;
        model.hedgeType = LOCTradeHedgeType_Speculation;
        model.orderCount = 2;
        model.orderPriceType = rule;
        model.orderPrice = price;
        model.tradingDay = 20240103;
        model.validType = 1;
        model.time = QString::fromLatin1(time);
        model.creationTime = QStringLiteral("20240103 09:00:00");
        return model;
    }

    static LocalTimeCondOrderModel dayOrder(const char *instrument, const char *time)
    {
        LocalTimeCondOrderModel model = order(instrument, time);
        model.validType = 0;
        return model;
    }

    void add(const LocalTimeCondOrderModel &model)
    {
        emit manager->signalAddLocalTimeCondOrderModel(model);
        sync();
    }

    // "id|state|isValid" of every row.
    QStringList rows() const { return sqlite(QStringLiteral("select id, CONDORDERSTATE, ISVALID from LocalTimeCond order by id")); }

    int sentCount() const { return log.count(QStringLiteral("时间条件单报单：")); }

    static LocalTimeCondOrderManager::SnapshotReply reply(int result, const QString &id, float bid, float ask)
    {
        InstrumentQuoteModel quote;
        quote.instrumentID = id;
        quote.bidPrice1 = bid;
        quote.askPrice1 = ask;
        quote.lastPrice = bid;
        LocalTimeCondOrderManager::SnapshotReply answer;
        answer.result = result;
        answer.quotes.append({id, quote});
        return answer;
    }

    void answerSnapshots(const LocalTimeCondOrderManager::SnapshotReply &primary,
                         const LocalTimeCondOrderManager::SnapshotReply &backup = {})
    {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        primaryReply = primary;
        backupReply = backup;
    }

    std::vector<SnapshotCall> calls()
    {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        return snapshotCalls;
    }

    QStringList stateChanges() { return reports->states(); }

    static LocalTimeCondOrderManager::SnapshotReply failure(int result)
    {
        LocalTimeCondOrderManager::SnapshotReply answer;
        answer.result = result;
        return answer;
    }

    // Runs once, on the fetching thread, while the next snapshot is awaited.
    std::function<void()> duringSnapshot;
    // Where the engine's snapshot fetches run.
    QThreadPool fetchPool;
    std::condition_variable snapshotReleased;
    // A fetch was held at the snapshot server or ended.
    std::condition_variable snapshotTaken;
    // Fetches the engine handed to the pool and those that ended; whether
    // the server holds one now.
    int fetchesAsked = 0;
    int fetchesDone = 0;
    bool holding = false;
    QString heldInstrument;
    std::atomic<int> insertAnswer{0};
    std::vector<Insert> inserts;
    std::atomic<qint64> nowMs{0};
    // How the engine tries a database that refuses writes again: the pause
    // is read on the engine's clock (nowMs), the retry of what it kept runs
    // on a real timer of that length.
    StoreRetryPace::Pauses storeRetry{50, 200};
    std::atomic<bool> loggedIn{true};
    // The market server's trading day (0: none yet) and the one the broker
    // gave the account's login.
    std::atomic<int> marketDay{20240103};
    std::atomic<int> brokerDay{20240103};
    std::mutex snapshotMutex;
    std::vector<SnapshotCall> snapshotCalls;
    LocalTimeCondOrderManager::SnapshotReply primaryReply;
    LocalTimeCondOrderManager::SnapshotReply backupReply;
    // The reference data the next manager started reads: the fixture's, or
    // a table that holds nothing yet.
    MarketInstrumentManager noInstruments;
    MarketInstrumentManager *referenceData = &instruments;
    std::unique_ptr<LocalTimeCondOrderManager> manager;
    // Lives on the manager's thread; one per manager.
    std::unique_ptr<EngineReports> reports;
};
