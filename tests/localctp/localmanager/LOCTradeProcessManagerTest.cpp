#include "localctp/localunit/TradeEngineFixture.h"

#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>

namespace {

using Unit = LOCTradeProcessUnit;

class LOCTradeProcessManagerTest : public TradeEngineFixture
{
protected:
    struct Outcome
    {
        int type = 0;
        int outcome = -1;
        QList<qint64> failed;
    };

    Outcome run(void (LOCTradeProcessManager::*operation)(const QList<AccountModel> &, LOCTradeCommandCallback),
                const QList<AccountModel> &accounts)
    {
        Outcome got;
        (manager.get()->*operation)(accounts, [&](LOCTradeCommandBase *command) {
            auto *unitCommand = static_cast<LOCTradeCommandUnitBase *>(command);
            got.type = command->commandType;
            got.outcome = unitCommand->outcome;
            for (const AccountModel &account : unitCommand->failedAccounts)
                got.failed.append(account.id);
        });
        return got;
    }
};

TEST_F(LOCTradeProcessManagerTest, StartOutcomes)
{
    // Broker 4 has no adapter yet: its account cannot be started.
    const Outcome empty = run(&LOCTradeProcessManager::startTrading, {});
    EXPECT_EQ(empty.type, 1);
    EXPECT_EQ(empty.outcome, 0);
    const Outcome some = run(&LOCTradeProcessManager::startTrading, {demoAccount(1, 1), demoAccount(2, 4)});
    EXPECT_EQ(some.outcome, 1);
    EXPECT_EQ(some.failed, QList<qint64>{2});
    EXPECT_EQ(manager->findUnit("1")->lifecycle().unitState(), Unit::UnitState_Running);
    EXPECT_FALSE(manager->findUnit("2")) << "a unit that did not start was kept";
    const Outcome all = run(&LOCTradeProcessManager::startTrading, {demoAccount(3, 4)});
    EXPECT_EQ(all.outcome, 2);
}

// One unit per account (its broker and its number there), whatever rows of
// it the account list holds: a start of another row of an account served
// already is refused and said in the log view, at every start - two rows in
// one start of all, a single start of the other row while the first runs,
// or has dropped and is to be made again. Once the trader has stopped the
// first row, the other starts, and then the first is refused.
TEST_F(LOCTradeProcessManagerTest, OneUnitPerAccountAtEveryStart)
{
    const auto lines = std::make_shared<std::pair<std::mutex, QStringList>>();
    manager->unitOutside.userLog = [lines](int, const QString &text) {
        std::lock_guard<std::mutex> lock(lines->first);
        lines->second.append(text);
    };
    const auto said = [lines](const QString &text) {
        std::lock_guard<std::mutex> lock(lines->first);
        return int(std::count_if(lines->second.begin(), lines->second.end(),
                                 [&](const QString &line) { return line == text; }));
    };
    const AccountModel first = account(1, 1, "880001");
    const AccountModel second = account(2, 1, "880001");
    const QString refusal = QString::fromUtf8("账户880001已由编号1的同一账户登录，编号2的账户不再启动");

    // The ordinary twin beside them: another account of the broker starts.
    const Outcome all = run(&LOCTradeProcessManager::startTrading, {first, second, account(3, 1, "880002")});
    EXPECT_EQ(all.failed, QList<qint64>{2});
    EXPECT_EQ(all.outcome, 1);
    EXPECT_TRUE(manager->findUnit("1"));
    EXPECT_FALSE(manager->findUnit("2"));
    EXPECT_TRUE(manager->findUnit("3"));
    EXPECT_EQ(front.loginUsers().count("880001"), 1);
    EXPECT_EQ(said(refusal), 1);

    struct Case
    {
        const char *name;
        std::function<void()> firstRow;
        bool refused;
    };
    const Case cases[] = {
        {"the first row runs", [] {}, true},
        {"the first row dropped, to be made again",
         [&] {
             ASSERT_EQ(front.control("drop 880001").left(2), "OK");
             ASSERT_TRUE(waitFor([&] {
                 return manager->findUnit("1")->lifecycle().unitState() == Unit::UnitState_Disconnected;
             }));
             ASSERT_TRUE(manager->findUnit("1")->lifecycle().reconnecting());
         },
         true},
        {"the trader stopped the first row", [&] { manager->stopTrading({first}, {}); }, false},
    };
    int refusals = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.firstRow();
        ASSERT_FALSE(HasFatalFailure());
        const Outcome single = run(&LOCTradeProcessManager::startTrading, {second});
        EXPECT_EQ(single.failed, c.refused ? QList<qint64>{2} : QList<qint64>{});
        EXPECT_EQ(bool(manager->findUnit("2")), !c.refused);
        refusals += c.refused ? 1 : 0;
        EXPECT_EQ(said(refusal), refusals);
    }
    ASSERT_TRUE(manager->findUnit("2"));
    EXPECT_TRUE(waitFor([&] { return manager->findUnit("2")->lifecycle().unitState() == Unit::UnitState_Running; }));
    EXPECT_EQ(run(&LOCTradeProcessManager::startTrading, {first}).failed, QList<qint64>{1});
    EXPECT_EQ(said(QString::fromUtf8("账户880001已由编号2的同一账户登录，编号1的账户不再启动")), 1);
    EXPECT_EQ(manager->findUnit("1")->lifecycle().unitState(), Unit::UnitState_Disconnected);
}

TEST_F(LOCTradeProcessManagerTest, RefusedLoginIsReplacedByTheNextStart)
{
    QSignalSpy logs(manager.get(), &LOCTradeProcessManager::signalLOCTraderLog);
    AccountModel wrong = demoAccount(1, 1);
    wrong.password = "not-the-password";
    run(&LOCTradeProcessManager::startTrading, {wrong});
    std::shared_ptr<Unit> failed = manager->findUnit("1");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(waitFor([&] { return failed->lifecycle().threadPhase() == Unit::ThreadPhase_RunFinished; }));
    EXPECT_EQ(failed->lifecycle().unitState(), Unit::UnitState_Disconnected);
    EXPECT_TRUE(waitFor([&] { return logs.size() == 1; }));
    EXPECT_TRUE(logs.first().at(1).toString().startsWith(QString::fromUtf8("登陆失败：")));

    const Outcome again = run(&LOCTradeProcessManager::startTrading, {demoAccount(1, 1)});
    EXPECT_EQ(again.outcome, 0);
    ASSERT_EQ(manager->unitsSnapshot().size(), 1);
    std::shared_ptr<Unit> replacement = manager->findUnit("1");
    EXPECT_NE(replacement, failed);
    EXPECT_EQ(replacement->lifecycle().unitState(), Unit::UnitState_Running);
}

// A login that ends at one of its queries, answered with an error each of
// the times it is asked, tells the trader what failed: the account's data
// (investor, broker parameters, funds, positions, orders, trades) or the
// settlement (statement, its confirmation).
struct FailedLoginQuery
{
    const char *query;
    const char *text;
};

void PrintTo(const FailedLoginQuery &row, std::ostream *out)
{
    *out << row.query;
}

class LoginFailureTextTest : public LOCTradeProcessManagerTest, public ::testing::WithParamInterface<FailedLoginQuery>
{
};

TEST_P(LoginFailureTextTest, ALoginEndedAtAQueryNamesWhatFailed)
{
    // Queries a tenth of a second apart: five tries take a moment.
    ASSERT_EQ(front.control("query-rate all 100").left(2), "OK");
    ASSERT_EQ(front.control(QString::fromUtf8("refuse-request %1 90 查询未就绪").arg(GetParam().query)).left(2), "OK");
    QSignalSpy logs(manager.get(), &LOCTradeProcessManager::signalLOCTraderLog);
    run(&LOCTradeProcessManager::startTrading, {demoAccount(1, 1)});
    ASSERT_TRUE(waitFor([&] { return logs.size() == 1; }));
    EXPECT_EQ(logs.first().at(1).toString(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(front.received(GetParam().query).size(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    LoginQueries, LoginFailureTextTest,
    ::testing::Values(FailedLoginQuery{"ReqQryInvestor", "登陆失败：账户数据获取失败"},
                      FailedLoginQuery{"ReqQryBrokerTradingParams", "登陆失败：账户数据获取失败"},
                      FailedLoginQuery{"ReqQrySettlementInfo", "登陆失败：核算单确认失败"},
                      FailedLoginQuery{"ReqQrySettlementInfoConfirm", "登陆失败：核算单确认失败"},
                      FailedLoginQuery{"ReqQryTradingAccount", "登陆失败：账户数据获取失败"},
                      FailedLoginQuery{"ReqQryInvestorPosition", "登陆失败：账户数据获取失败"},
                      FailedLoginQuery{"ReqQryOrder", "登陆失败：账户数据获取失败"},
                      FailedLoginQuery{"ReqQryTrade", "登陆失败：账户数据获取失败"}),
    [](const ::testing::TestParamInfo<FailedLoginQuery> &info) {
        return QString(info.param.query).mid(6).toStdString();
    });

TEST_F(LOCTradeProcessManagerTest, StopByUnitState)
{
    run(&LOCTradeProcessManager::startTrading, {demoAccount(1, 1)});
    ASSERT_EQ(front.control("silence ReqUserLogin on").left(2), "OK");
    // Account 2 never gets its login answer: stop while its start waits
    // for it, then end its login wait so that the start returns.
    Outcome stopped;
    std::shared_ptr<Unit> loggingIn;
    int stateAfterStop = -1;
    QTimer::singleShot(0, manager.get(), [&] {
        EXPECT_TRUE(waitFor([&] { return front.received("ReqUserLogin").size() == 2; }));
        loggingIn = manager->findUnit("2");
        ASSERT_TRUE(loggingIn);
        stopped = run(&LOCTradeProcessManager::stopTrading,
                      {demoAccount(1, 1), demoAccount(2, 8), demoAccount(3, 1)});
        stateAfterStop = loggingIn->lifecycle().unitState();
        loggingIn->resetUnit(true);
    });
    manager->startTrading({demoAccount(2, 8)}, {});
    EXPECT_EQ(stopped.type, 2);
    EXPECT_EQ(stopped.failed, QList<qint64>{2}) << "only the unit logging in fails";
    EXPECT_EQ(stopped.outcome, 1);
    EXPECT_EQ(stateAfterStop, Unit::UnitState_LoggingIn) << "a unit logging in was stopped";
    EXPECT_EQ(manager->findUnit("1")->lifecycle().unitState(), Unit::UnitState_Disconnected);
    // Stopping a disconnected unit again is no failure.
    EXPECT_EQ(run(&LOCTradeProcessManager::stopTrading, {demoAccount(1, 1)}).outcome, 0);
}

// The program closes while an account logs in, or the account's unit is told
// to stop meanwhile: the login ends there (its session at the front goes),
// the unit never runs, and stopAllUnits leaves no account listed.
TEST_F(LOCTradeProcessManagerTest, AStopDuringALoginEndsItAndStopAllUnitsRemovesTheAccount)
{
    struct Case
    {
        const char *name;
        // The request the login waits at when the stop comes; silenced
        // unless the login is to go on by itself.
        const char *waitsAt;
        bool silenced;
        // The program closes (stopAllUnits), or the manager's stop steps
        // reach the unit (its exitRequested) during the login.
        bool allUnits;
    };
    const Case cases[] = {
        {"closing while the login waits for its answer", "ReqUserLogin", true, true},
        {"closing while the login waits for a query's answer", "ReqQryTradingAccount", true, true},
        {"closing while the login's queries go", "ReqQryInvestor", false, true},
        {"the unit stopped while the login's queries go", "ReqQryInvestor", false, false},
    };
    qint64 id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.silenced) {
            ASSERT_EQ(front.control(QString("silence %1 on").arg(c.waitsAt)).left(2), "OK");
        }
        const QString tradeID = QString::number(++id);
        const int asked = front.received(c.waitsAt).size();
        std::shared_ptr<Unit> unit;
        bool allRemoved = false;
        QTimer::singleShot(0, manager.get(), [&] {
            ASSERT_TRUE(waitFor([&] { return front.received(c.waitsAt).size() > asked; }));
            unit = manager->findUnit(tradeID);
            ASSERT_TRUE(unit);
            ASSERT_EQ(unit->lifecycle().unitState(), Unit::UnitState_LoggingIn);
            if (c.allUnits)
                allRemoved = manager->stopAllUnits();
            else
                unit->askToStop();
        });
        manager->startTrading({demoAccount(id, 1)}, {});
        ASSERT_TRUE(unit);
        EXPECT_TRUE(waitFor([&] { return unit->lifecycle().threadPhase() == Unit::ThreadPhase_RunFinished
                                          || unit->lifecycle().threadPhase() == Unit::ThreadPhase_Stopped; }));
        EXPECT_EQ(unit->lifecycle().unitState(), Unit::UnitState_Disconnected);
        EXPECT_FALSE(unit->lifecycle().loggedIn()) << "the unit ran";
        if (c.allUnits) {
            EXPECT_TRUE(allRemoved);
            EXPECT_FALSE(manager->findUnit(tradeID)) << "the account stays listed";
        }
        // The login ended with the stop: the adapter let its session go.
        EXPECT_TRUE(waitFor([&] { return front.status().value("sessions").toArray().isEmpty(); }));
        EXPECT_TRUE(front.received("ReqQryTrade").isEmpty()) << "the login went on";
        if (c.silenced) {
            ASSERT_EQ(front.control(QString("silence %1 off").arg(c.waitsAt)).left(2), "OK");
        }
        manager->stopAllUnits();
    }
}

TEST_F(LOCTradeProcessManagerTest, OverseasOrderGoesWithoutItsExchange)
{
    auto unit = loggedIn(demoAccount(1, 7));
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    manager->reqOrderInsert("1", "CL2606.CME", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 70, 1, 1,
                            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    EXPECT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }));
    const QJsonObject record = front.received("ReqOrderInsert").first().value("record").toObject();
    EXPECT_EQ(record.value("InstrumentID").toString(), "CL2606");
}

TEST_F(LOCTradeProcessManagerTest, RefusalsCompleteBeforeTheRequestReturns)
{
    struct Case
    {
        int type;
        std::function<void(const QString &, LOCTradeCommandCallback)> call;
    };
    LOCTradeProcessManager *m = manager.get();
    const Case cases[] = {
        {3, [m](const QString &id, LOCTradeCommandCallback cb) {
             m->reqOrderInsert(id, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1, 1, 1,
                               LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, cb);
         }},
        {4, [m](const QString &id, LOCTradeCommandCallback cb) { m->reqOrderAction(id, "1|1|1", cb); }},
        {5, [m](const QString &id, LOCTradeCommandCallback cb) { m->settlementInfoConfirm(id, cb); }},
        {9, [m](const QString &id, LOCTradeCommandCallback cb) {
             m->reqQryInstrumentMarginRate(id, "rb2405", LOCTradeHedgeType_Speculation, cb);
         }},
        {15, [m](const QString &id, LOCTradeCommandCallback cb) { m->reqQryInstrumentCommissionRate(id, "rb2405", cb); }},
        {17, [m](const QString &id, LOCTradeCommandCallback cb) { m->reqQryDayOrMonthSettlementInfo(id, "202401", cb); }},
    };
    // A stopped unit for account 1; none for account 2.
    run(&LOCTradeProcessManager::startTrading, {demoAccount(1, 1)});
    run(&LOCTradeProcessManager::stopTrading, {demoAccount(1, 1)});
    LogCapture log;
    for (const Case &c : cases) {
        for (const auto &[tradeID, expected] : {std::make_pair(QString("1"), -1), std::make_pair(QString("2"), -2)}) {
            SCOPED_TRACE(QString("type %1 account %2").arg(c.type).arg(tradeID).toStdString());
            int result = 0, type = 0;
            c.call(tradeID, [&](LOCTradeCommandBase *command) {
                result = command->result;
                type = command->commandType;
            });
            EXPECT_EQ(result, expected);
            EXPECT_EQ(type, c.type);
        }
    }
    EXPECT_EQ(log.count(QString::fromUtf8("未能找到对应的tradeID：2")), 6);
    EXPECT_EQ(log.count(QString::fromUtf8("process unit的当前状态错误:5   tradeID：1")), 6);
}

TEST_F(LOCTradeProcessManagerTest, NoSignalOnceDisabled)
{
    int emitted = 0;
    QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderStatusChanged, [&] { ++emitted; });
    QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderLogined, [&] { ++emitted; });
    QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCLoginErrorId, [&] { ++emitted; });
    QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderSettlementInfoConfirmInit,
                     [&] { ++emitted; });
    manager->signalsEnabled = false;
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    run(&LOCTradeProcessManager::stopTrading, {demoAccount(1, 1)});
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted, 0);
}

// A requester's thread (which runs an event loop, as a requester must),
// joined the way the race detector sees it: Qt's own join is hidden from it,
// so the thread's last act is to say that it has ended.
class RequesterThread : public QThread
{
public:
    bool join(unsigned long ms = ULONG_MAX) { return wait(ms) && ended.load(std::memory_order_acquire); }

protected:
    void run() final
    {
        requests();
        ended.store(true, std::memory_order_release);
    }
    virtual void requests() = 0;

private:
    std::atomic<bool> ended{false};
};

// Counts the manager's reports that change whether a unit takes orders (a
// status, a settlement confirmation; from any thread) and lets a thread wait
// for the next one.
class StatusPulse
{
public:
    explicit StatusPulse(LOCTradeProcessManager *manager)
    {
        QObject::connect(manager, &LOCTradeProcessManager::signalLOCTraderStatusChanged, manager,
                         [this] { beat(); }, Qt::DirectConnection);
        QObject::connect(manager, &LOCTradeProcessManager::signalLOCTraderSettlementInfoConfirmInit, manager,
                         [this] { beat(); }, Qt::DirectConnection);
    }

    int count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return beats;
    }

    // Returns once a report came after the count seen, or when stopped.
    void waitPast(int seen, const std::atomic<bool> &stop)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return beats != seen || stop; });
    }

    // Wakes the waits, to see their stop flag.
    void beat()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++beats;
        }
        changed.notify_all();
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    int beats = 0;
};

// Places orders until told to stop, one at a time: the next once the last
// has completed, and after a refusal once a unit has changed its state.
class OrderThread : public RequesterThread
{
public:
    OrderThread(LOCTradeProcessManager *manager, QStringList tradeIDs, StatusPulse &pulse)
        : manager(manager), tradeIDs(std::move(tradeIDs)), pulse(pulse)
    {
    }

    void requests() override
    {
        int next = 0;
        QEventLoop completion;
        while (!stop) {
            const QString tradeID = tradeIDs.at(next++ % tradeIDs.size());
            const int seen = pulse.count();
            ++issued;
            // Shared with the callback, which may run after a wait that gave up.
            auto result = std::make_shared<std::optional<int>>();
            manager->reqOrderInsert(tradeID, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3000,
                                    1, next, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                    [this, result, &completion](LOCTradeCommandBase *command) {
                                        *result = command->result;
                                        if (command->result == 0)
                                            ++accepted;
                                        ++completed;
                                        completion.quit();
                                    });
            if (!result->has_value()) {
                QTimer::singleShot(30000, &completion, &QEventLoop::quit);
                completion.exec();
            }
            if (!result->has_value())
                return;
            if (**result != 0)
                pulse.waitPast(seen, stop);
        }
    }

    LOCTradeProcessManager *manager;
    QStringList tradeIDs;
    StatusPulse &pulse;
    std::atomic<bool> stop{false};
    std::atomic<int> issued{0};
    std::atomic<int> completed{0};
    std::atomic<int> accepted{0};
};

TEST_F(LOCTradeProcessManagerTest, OrdersFromEightThreadsWhileUnitsStartAndStop)
{
    const QList<AccountModel> accounts = {account(1, 1, "880001"), account(2, 1, "880002"),
                                          account(3, 8, "880001"), account(4, 7, "990001")};
    StatusPulse pulse(manager.get());
    std::vector<std::unique_ptr<OrderThread>> threads;
    for (int i = 0; i < 8; ++i) {
        threads.push_back(std::make_unique<OrderThread>(manager.get(), QStringList{"1", "2", "3", "4"}, pulse));
        threads.back()->start();
    }
    const auto accepted = [&] {
        int sum = 0;
        for (const auto &thread : threads)
            sum += thread->accepted;
        return sum;
    };
    for (int round = 0; round < 2; ++round) {
        manager->startTrading(accounts, {});
        for (const AccountModel &account : accounts) {
            if (auto unit = manager->findUnit(QString::number(account.id)))
                manager->settlementInfoConfirm(unit->loginTexts().tradeID(), {});
        }
        // Orders reach the running units before two of them stop.
        const int before = accepted();
        EXPECT_TRUE(waitFor([&] { return accepted() >= before + 8; }));
        manager->stopTrading(accounts.mid(0, 2), {});
        manager->startTrading(accounts.mid(0, 2), {});
    }
    EXPECT_TRUE(manager->stopAllUnits());
    for (auto &thread : threads)
        thread->stop = true;
    pulse.beat();
    for (auto &thread : threads) {
        EXPECT_TRUE(thread->join(60000));
        EXPECT_GT(thread->issued, 0);
        EXPECT_EQ(thread->completed, thread->issued) << "a completion was lost";
    }
    EXPECT_GT(accepted(), 0) << "no order reached a running unit";
}

// Sends orders to one account until one is refused (it has met the unit's
// end) or it is told to stop, then runs its events until every order it sent
// has completed. Counts each order's completions.
class RequestStream : public RequesterThread
{
public:
    RequestStream(LOCTradeProcessManager *manager, QString tradeID, int firstRef)
        : manager(manager), tradeID(std::move(tradeID)), nextRef(firstRef)
    {
    }

    void requests() override
    {
        // A bounded number in flight: the unit sends one order per spacing,
        // and an unbounded stream would bury the others' first orders. Past
        // the bound it waits for a completion to come.
        while (!stop && refused == 0) {
            if (outstanding >= kInFlight) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                continue;
            }
            const std::size_t index = completions.size();
            completions.push_back(0);
            ++outstanding;
            manager->reqOrderInsert(tradeID, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3000, 1,
                                    nextRef++, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                    [this, index](LOCTradeCommandBase *command) {
                                        ++completions[index];
                                        --outstanding;
                                        if (command->result == 0)
                                            ++accepted;
                                        else
                                            ++refused;
                                    });
            issued = int(completions.size());
            QCoreApplication::processEvents();
        }
        QElapsedTimer waited;
        waited.start();
        while (!allCompleted() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    bool allCompleted() const
    {
        return std::all_of(completions.begin(), completions.end(), [](int n) { return n > 0; });
    }

    static constexpr int kInFlight = 20;
    LOCTradeProcessManager *const manager;
    const QString tradeID;
    int nextRef;
    std::atomic<bool> stop{false};
    std::atomic<int> issued{0};
    std::atomic<int> accepted{0};
    std::atomic<int> refused{0};
    // Written by this thread only (its callbacks run on it); read once it
    // has ended.
    std::deque<int> completions;
    int outstanding = 0;
};

TEST_F(LOCTradeProcessManagerTest, EveryRequestCompletesOnceWhileTheLoopEnds)
{
    // The loop ends by an Exit (the front drops the link) and by a stop of
    // the account, each while three threads keep sending orders.
    const AccountModel account = demoAccount(1, 1);
    const std::function<void()> ends[] = {
        [&] { ASSERT_TRUE(front.control("drop 880001").startsWith("OK")); },
        [&] { manager->stopTrading({account}, {}); },
    };
    int round = 0;
    for (const auto &end : ends) {
        SCOPED_TRACE(round);
        auto unit = loggedIn(account);
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        std::vector<std::unique_ptr<RequestStream>> streams;
        for (int i = 0; i < 3; ++i) {
            streams.push_back(std::make_unique<RequestStream>(manager.get(), "1", 100000 * (round * 3 + i + 1)));
            streams.back()->start();
        }
        EXPECT_TRUE(waitFor([&] {
            return std::all_of(streams.begin(), streams.end(), [](const auto &s) { return s->accepted > 0; });
        }));
        end();
        EXPECT_TRUE(waitFor([&] { return unit->lifecycle().threadPhase() >= Unit::ThreadPhase_RunFinished; }));
        // Orders go on meeting the unit as it ends, until each stream has
        // had one refused.
        EXPECT_TRUE(waitFor([&] {
            return std::all_of(streams.begin(), streams.end(), [](const auto &s) { return s->refused > 0; });
        }));
        for (auto &stream : streams)
            stream->stop = true;
        for (auto &stream : streams) {
            ASSERT_TRUE(stream->join(90000));
            EXPECT_GT(stream->issued, 0);
            EXPECT_TRUE(std::all_of(stream->completions.begin(), stream->completions.end(), [](int n) { return n == 1; }))
                << "an order completed never or twice";
        }
        ++round;
    }
}

} // namespace
