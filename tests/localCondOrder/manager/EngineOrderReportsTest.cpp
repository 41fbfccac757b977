// The trade engine's order reports reach an engine through direct
// connections that its trading units run on their own threads, also while
// the engine goes: the engine ends them first, so a connection is never
// freed under a unit's thread that runs it (which crashes now and then),
// and a report handed on comes before the end (the race detector's run of
// these cases holds that).
#include "localCondOrder/manager/EngineOrderReports.h"

#include "CondOrderFixture.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "support/WaitFor.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A trading unit's thread, reporting every kind of order report to the
// trade engine's listeners until it is stopped.
class ReportingUnit
{
public:
    explicit ReportingUnit(LOCTradeProcessManager &engine)
        : m_thread([this, &engine] {
            LOCOrderModel order;
            order.orderRef = 7;
            while (!m_stop.load()) {
                emit engine.signalLOCTraderOrderUpdate(QStringLiteral("1"), order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
                emit engine.signalLOCTraderOrderAction(QStringLiteral("1"), order);
                emit engine.signalLOCTraderOrderError(QStringLiteral("1"), LOCRtnErrOrderType_RspOrderInsert, 15,
                                                      QStringLiteral("报单价格不合法"), order);
                emit engine.signalLOCTraderOrderInit(QStringLiteral("1"), {order});
                ++m_rounds;
            }
        })
    {
    }

    ~ReportingUnit()
    {
        m_stop = true;
        m_thread.join();
    }

    int rounds() const { return m_rounds.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_rounds{0};
    std::thread m_thread;
};

} // namespace

class EngineOrderReportsTest : public CondOrderFixture
{
protected:
    // Makes, starts and destroys the engine while a unit reports to it,
    // round after round. The unit reports from before the first engine is
    // made, as a unit logged in before an engine starts: nothing passes
    // from the engine's thread to the unit's but the connections Qt makes
    // (the race detector's run of these cases holds that a report reads
    // the engine's gate only after it was made).
    void goWhileReported(const std::function<std::unique_ptr<QObject>()> &makeEngine)
    {
        ReportingUnit unit(engine);
        for (int round = 0; round < 20; ++round) {
            std::unique_ptr<QObject> made = makeEngine();
            const int from = unit.rounds();
            ASSERT_TRUE(waitFor([&] { return unit.rounds() > from + 3; }));
            made.reset();
        }
    }
};

TEST_F(EngineOrderReportsTest, APriceEngineGoesWhileAUnitReportsToIt)
{
    goWhileReported([this] {
        LocalPriceCondOrderManager::Services services;
        services.instruments = &instruments;
        services.products = &products;
        services.traders = &traderData;
        services.tradeEngine = &engine;
        services.registrar = [](IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                MarketManager::RegistCallback) { return true; };
        services.tradingDay = [] { return QStringLiteral("20240103"); };
        services.loggedIn = [] { return true; };
        auto made = std::make_unique<LocalPriceCondOrderManager>(services);
        made->init();
        made->startPriceCondOrderThread();
        return std::unique_ptr<QObject>(std::move(made));
    });
}

TEST_F(EngineOrderReportsTest, ATimeEngineGoesWhileAUnitReportsToIt)
{
    goWhileReported([this] {
        LocalTimeCondOrderManager::Services services;
        static_cast<CondOrderManagers &>(services) = managers();
        services.loggedIn = [] { return true; };
        services.tradingDay = [] { return QStringLiteral("20240103"); };
        auto made = std::make_unique<LocalTimeCondOrderManager>(services);
        made->init();
        emit made->signalStartTimeCondOrder();
        return std::unique_ptr<QObject>(std::move(made));
    });
}

// Each report reaches its handler through the poster until the reports
// end, none after; a new trading day only when asked for.
TEST_F(EngineOrderReportsTest, NoReportIsHandedOnOnceTheyEnded)
{
    for (const bool dayAsked : {false, true}) {
        SCOPED_TRACE(dayAsked ? "the day asked for" : "the day not asked for");
        QStringList handled;
        const auto note = [&handled](const char *what) { return [&handled, what] { handled << QLatin1String(what); }; };
        EngineOrderReports::Handlers handlers{
            [note](const QString &, const LOCOrderModel &, OrderModelChangeType) { note("update")(); },
            [note](const QString &, const LOCOrderModel &) { note("action")(); },
            [note](const QString &, LOCRtnErrOrderType, int, const QString &, const LOCOrderModel &) { note("error")(); },
            [note](const QString &, const QList<LOCOrderModel> &) { note("init")(); },
            {}};
        if (dayAsked)
            handlers.dayChanged = [note](const QString &) { note("day")(); };
        int posted = 0;
        const EngineInbox::Poster post = [&posted](std::function<void()> task) {
            ++posted;
            task();
            return true;
        };
        QObject receiver;
        EngineOrderReports reports;
        reports.connect(&engine, &receiver, post, handlers);
        const auto reportAll = [this] {
            const LOCOrderModel order;
            emit engine.signalLOCTraderOrderUpdate(QStringLiteral("1"), order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
            emit engine.signalLOCTraderOrderAction(QStringLiteral("1"), order);
            emit engine.signalLOCTraderOrderError(QStringLiteral("1"), LOCRtnErrOrderType_RspOrderInsert, 15,
                                                  QStringLiteral("报单价格不合法"), order);
            emit engine.signalLOCTraderOrderInit(QStringLiteral("1"), {order});
            emit engine.signalLOCTraderTradingDayChanged(QStringLiteral("1"), QStringLiteral("20240104"),
                                                         LOCNewDayBook());
        };
        reportAll();
        QStringList expected{"update", "action", "error", "init"};
        if (dayAsked)
            expected << QStringLiteral("day");
        EXPECT_EQ(handled, expected);
        EXPECT_EQ(posted, expected.size());

        reports.end();
        reportAll();
        reports.end();
        EXPECT_EQ(handled, expected);
        EXPECT_EQ(posted, expected.size());
    }
}

// The reports end while a report is being handed on (the inbox is being
// posted to): end waits for it, so that nothing of the report comes after
// end returned. The gate is watched: the poster goes on once end waits for
// the gate, or once end returned without waiting, which breaks the rule.
TEST_F(EngineOrderReportsTest, EndWaitsForAReportBeingHandedOn)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool endWaits = false;
    bool endReturned = false;
    bool handedOnAfterEnd = false;
    EngineOrderReports reports;
    reports.watchGate({[&] {
                           std::lock_guard<std::mutex> lock(mutex);
                           endWaits = true;
                           changed.notify_all();
                       },
                       {}});
    std::thread ender;
    int posted = 0;
    const EngineInbox::Poster post = [&](std::function<void()> task) {
        ++posted;
        ender = std::thread([&] {
            reports.end();
            std::lock_guard<std::mutex> lock(mutex);
            endReturned = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return endWaits || endReturned; });
        handedOnAfterEnd = endReturned;
        lock.unlock();
        task();
        return true;
    };
    int handled = 0;
    const EngineOrderReports::Handlers handlers{
        [&handled](const QString &, const LOCOrderModel &, OrderModelChangeType) { ++handled; },
        [](const QString &, const LOCOrderModel &) {},
        [](const QString &, LOCRtnErrOrderType, int, const QString &, const LOCOrderModel &) {},
        [](const QString &, const QList<LOCOrderModel> &) {},
        {}};
    QObject receiver;
    reports.connect(&engine, &receiver, post, handlers);
    emit engine.signalLOCTraderOrderUpdate(QStringLiteral("1"), LOCOrderModel(), ORDER_MODEL_CHANGE_TYPE_UPDATE);
    ASSERT_TRUE(ender.joinable());
    ender.join();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(handedOnAfterEnd) << "a report was handed on after the reports had ended";

    emit engine.signalLOCTraderOrderUpdate(QStringLiteral("1"), LOCOrderModel(), ORDER_MODEL_CHANGE_TYPE_UPDATE);
    EXPECT_EQ(posted, 1);
}
