/*
 * Runs the trading engine against a simulated broker front in a process of its own, with hooks
 * that let a test watch and delay what passes between them. SetUp() starts the front, then
 * registers the brokers that point at it and the factories that make the adapters. Each adapter
 * made there is wrapped twice: requests going out pass through TimedAdapter, which logs some of
 * them with their time, and reports coming back pass through its LoginInterposer before they reach
 * the unit. The call log, the login hook, the factories and the broker directory are process-wide,
 * so they outlive a single test and have to be reset between tests.
 */
#pragma once

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeCommandUnitBase.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"
#include "model/InstrumentModel.h"
#include "support/BrokerFrontProcess.h"
#include "support/WaitFor.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <QMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// When each request reached the adapter, on the steady clock.
struct AdapterCallLog
{
    struct Call
    {
        QString name;
        qint64 atMs;
    };

    // Milliseconds from the steady clock's own start, fit only for differences within this
    // process. The cast truncates, so calls at 10.9 ms and 11.1 ms read 10 and 11, while calls at
    // 10.1 ms and 10.9 ms both read 10.
    static qint64 nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The time is read while the lock is held, so the entries stay in ascending order of atMs even
    // when several threads add at once.
    void add(const QString &name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({name, nowMs()});
    }

    // Returns a copy, so the caller can walk it while adapters go on adding.
    std::vector<Call> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    // Guards calls. It is not recursive: code that locks it directly, as SetUp() does, must not
    // call add() or snapshot() while holding it.
    std::mutex mutex;
    std::vector<Call> calls;
    // How long a query takes to leave, as a busy machine or a slow socket
    // may make it.
    std::atomic<int> queryTakesMs{0};
};

// One log shared by all adapters of the process, and by all source files that include this header.
// SetUp() empties the calls but leaves queryTakesMs alone, so a test that raises it has to put it
// back to 0.
inline AdapterCallLog &adapterCalls()
{
    static AdapterCallLog log;
    return log;
}

// Passes every report of the adapter on to the unit, the way the adapter
// would call it directly.
class LoginInterposer : public LOCTraderCallbackBase
{
public:
    // The handler is named by a pointer to the base's method, and calling a virtual method through
    // it still reaches the receiver's override. Params come from that pointer and Args from the
    // values passed, so the two need not match exactly in const or reference. The target is loaded
    // once: testing and calling separate loads could meet a null set in between. With no target
    // the report is dropped; otherwise the receiver has to outlive the call.
    template <class... Params, class... Args>
    void forward(void (LOCTraderCallbackBase::*report)(Params...), Args &&...args)
    {
        if (LOCTraderCallbackBase *to = target.load())
            (to->*report)(std::forward<Args>(args)...);
    }

    // Runs on the login thread as the adapter hands a login over, before
    // the unit hears of it (the adapter takes returns by then): the unit's
    // receiver and the account's book the adapter was given.
    static std::function<void(LOCTraderCallbackBase *receiver, LOCAccountBook &book)> &atHandOver()
    {
        // No lock guards the hook, so a test sets it before it starts the account whose login
        // should run it.
        static std::function<void(LOCTraderCallbackBase *, LOCAccountBook &)> hook;
        return hook;
    }

    void onRspUserLogin(LOCCTPObjectBase *object, int sessionId, int frontId, int maxOrderRef,
                        LOCLoginAccountInfo info, int errorId) override
    {
        // Only a login with result 1 runs the hook, and only once the adapter was given its book.
        // It runs before forward(), so what it does to the book is already there when the unit
        // hears of the login. The receiver is passed as it stands, null included.
        if (info.result == 1 && atHandOver() && book)
            atHandOver()(target.load(), *book);
        forward(&LOCTraderCallbackBase::onRspUserLogin, object, sessionId, frontId, maxOrderRef, info, errorId);
    }
    void onFrontDisconnected(LOCCTPObjectBase *object, int reason) override
    {
        forward(&LOCTraderCallbackBase::onFrontDisconnected, object, reason);
    }
    void onRspSettlementInfoConfirm(LOCCTPObjectBase *object, LOCSettlementInfoConfirm confirm, int errorId,
                                    QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRspSettlementInfoConfirm, object, confirm, errorId, errorMsg);
    }
    void onRspQrySettlementInfo(LOCCTPObjectBase *object, LOCSettlementInfo info, int errorId,
                                QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRspQrySettlementInfo, object, info, errorId, errorMsg);
    }
    void onRspQrySettlementInfoConfirm(LOCCTPObjectBase *object, LOCSettlementInfo info,
                                       LOCSettlementInfoConfirm confirm) override
    {
        forward(&LOCTraderCallbackBase::onRspQrySettlementInfoConfirm, object, info, confirm);
    }
    void onRspQryTradingAccount(LOCCTPObjectBase *object, LOCTradingAccountModel account, int errorId,
                                QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRspQryTradingAccount, object, account, errorId, errorMsg);
    }
    void onRspQryInvestorPosition(LOCCTPObjectBase *object, LOCAccountBook::MergedPositions positions, int errorId,
                                  QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRspQryInvestorPosition, object, positions, errorId, errorMsg);
    }
    void onRspQryInstrumentMarginRate(LOCCTPObjectBase *object, LOCInstrumentMarginRateModel rate, int errorId,
                                      QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRspQryInstrumentMarginRate, object, rate, errorId, errorMsg);
    }
    void OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *object, LOCInstrumentCommissionRateModel rate,
                                          int errorId, QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::OnRspQryInstrumentCommissionRate, object, rate, errorId, errorMsg);
    }
    void onRspQryOrder(LOCCTPObjectBase *object, LOCAccountBook::MergedOrders orders, int errorId,
                       QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRspQryOrder, object, orders, errorId, errorMsg);
    }
    void onRspQryTrade(LOCCTPObjectBase *object, QList<LOCTradeModel> trades, int errorId, QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRspQryTrade, object, trades, errorId, errorMsg);
    }
    void onRtnErrOrder(LOCCTPObjectBase *object, const LOCOrderModel order, LOCRtnErrOrderType type, int errorId,
                       QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRtnErrOrder, object, order, type, errorId, errorMsg);
    }
    void onRtnOrderCancel(LOCCTPObjectBase *object, const LOCOrderModel order) override
    {
        forward(&LOCTraderCallbackBase::onRtnOrderCancel, object, order);
    }
    void onRtnOrder(LOCCTPObjectBase *object, const LOCOrderModel order, LOCOrderModelChangeType change) override
    {
        forward(&LOCTraderCallbackBase::onRtnOrder, object, order, change);
    }
    void onRtnPosition(LOCCTPObjectBase *object, const LOCInvestorPositionModel position,
                       LOCPositionModelChangeType change) override
    {
        forward(&LOCTraderCallbackBase::onRtnPosition, object, position, change);
    }
    void onRtnTrade(LOCCTPObjectBase *object, const LOCTradeModel trade) override
    {
        forward(&LOCTraderCallbackBase::onRtnTrade, object, trade);
    }
    void onRtnErrCancel(LOCCTPObjectBase *object, const LOCOrderModel order, LOCRtnErrOrderType type, int errorId,
                        QString errorMsg) override
    {
        forward(&LOCTraderCallbackBase::onRtnErrCancel, object, order, type, errorId, errorMsg);
    }
    void onTradingDayChanged(LOCCTPObjectBase *object, QString tradingDay) override
    {
        forward(&LOCTraderCallbackBase::onTradingDayChanged, object, tradingDay);
    }

    // Atomic because the callback can be replaced on one thread while a report is being forwarded
    // on another.
    std::atomic<LOCTraderCallbackBase *> target{nullptr};
    // Set as the adapter is made, before it connects.
    std::shared_ptr<LOCAccountBook> book;
};

// The maker's adapter, noting when the unit's requests reach it. Also
// stands in for the adapter kinds whose own adapters are not built here.
template <class Base>
class TimedAdapter : public Base
{
public:
    // Base starts with no callback because the interposer, a member of this class, is not
    // constructed until Base's constructor has finished. The body runs after both, so the
    // interposer can be handed over there.
    explicit TimedAdapter(LOCTraderCallbackBase *callback)
        : Base(nullptr)
    {
        setTraderCallback(callback);
    }

    void setTraderCallback(LOCTraderCallbackBase *callback) override
    {
        // The target is set before Base gets the interposer, so the first report already finds its
        // receiver. For a null callback the same order drops reports at the interposer before Base
        // lets go of it.
        interposer.target = callback;
        Base::setTraderCallback(callback ? &interposer : nullptr);
    }

    void setAccountBook(std::shared_ptr<LOCAccountBook> book) override
    {
        // Copied before the move below; the other way round the interposer would be left with an
        // empty pointer and the login hook would never run.
        interposer.book = book;
        Base::setAccountBook(std::move(book));
    }

    LOCRequestOutcome reqOrderInsert(QString instrumentId, QString orderRef, LOCTradeDirectionType direction,
                                     LOCTradeOffsetType offset, double price, int volume,
                                     LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge) override
    {
        const LOCRequestOutcome sent = Base::reqOrderInsert(instrumentId, orderRef, direction, offset, price, volume,
                                                            priceType, hedge);
        // Logged after Base returns and whatever the outcome, so a refused order counts as a call
        // too, and atMs is when the call ended rather than when it began.
        adapterCalls().add("ReqOrderInsert");
        return sent;
    }
    // Noted once the request has left, when the broker can count it.
    LOCRequestOutcome reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge) override
    {
        // Blocks the calling thread before the request goes out: with queryTakesMs at 50, both the
        // sending and the log entry come at least 50 ms after the unit asked.
        std::this_thread::sleep_for(std::chrono::milliseconds(adapterCalls().queryTakesMs.load()));
        const LOCRequestOutcome sent = Base::reqQryInstrumentMarginRate(instrumentId, hedge);
        adapterCalls().add("ReqQryInstrumentMarginRate");
        return sent;
    }

private:
    LoginInterposer interposer;
};

// Demo brokers of the simulated front, by broker id of the accounts below.
struct DemoBroker
{
    qint64 id;
    const char *serverType;
    const char *code;
};

// demoAccount() passes an adapter kind as the broker id, so the ids have to stay equal to the
// kinds: kind 3 picks the "RH" row. Row 9 repeats the type of row 1 in lower case and is reached
// by passing 9 to account().
constexpr DemoBroker kDemoBrokers[] = {
    {1, "VKT", "A,9999"}, {2, "QS", "9999"},    {3, "RH", "9999"},   {4, "JYS", "9999"},
    {5, "CYD", "9999"},   {6, "WH", "9999"},    {7, "VKTOUT", "7777"}, {8, "VKTSIM", "8888"},
    {9, "vkt", "9999"},
};

// GoogleTest builds a new fixture for each test, so each has its own front and manager. The
// manager exists before SetUp() installs brokers and adapters, so accounts are to be started from
// the test body.
class TradeEngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping, like a failed ASSERT below, leaves SetUp() early and bypasses the test body,
        // but TearDown() still runs and has to cope with nothing having been installed.
        if (!PythonSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 missing";
        ASSERT_TRUE(front.start()) << qPrintable(front.errorText());
        StringUtil::setPublicIPLookupSource(QStringLiteral("/nonexistent/DefaultConfig.ini"), 200);
        // Has to follow front.start(), as the address is copied into the directory here.
        installBrokers(front.frontAddress());
        installAdapter(LOCCTPObjectType_Kiv);
        installAdapter(LOCCTPObjectType_KivOuter);
        // Calls logged by earlier tests in the process are dropped, so a test counts only its own.
        std::lock_guard<std::mutex> lock(adapterCalls().mutex);
        adapterCalls().calls.clear();
    }

    // The demo brokers, every one trading at that front address.
    static void installBrokers(const QString &address)
    {
        // The address is captured by value because the directory keeps the lookup after this
        // function has returned. An id outside the table gives a default BrokerModel.
        LOCBrokerDirectory::install([address](qint64 id) {
            for (const DemoBroker &demo : kDemoBrokers) {
                if (demo.id == id) {
                    BrokerModel broker;
                    broker.id = id;
                    broker.serverType = demo.serverType;
                    broker.brokerCode = demo.code;
                    broker.tradeAddresses = QStringList{address};
                    return broker;
                }
            }
            return BrokerModel();
        });
    }

    void TearDown() override
    {
        // The hook is static and would otherwise run at the next test's logins, with captures that
        // may be gone.
        LoginInterposer::atHandOver() = nullptr;
        // The engine goes first, while the factories and the broker directory it was started with
        // are still installed.
        manager.reset();
        // Covers the kinds in between as well, since a test may have called installAdapter() for
        // more than the two of SetUp().
        for (int kind = LOCCTPObjectType_Kiv; kind <= LOCCTPObjectType_KivOuter; ++kind)
            LOCCTPObjectFactory::install(kind, nullptr);
        LOCBrokerDirectory::install(nullptr);
    }

    // Kind 7 gets the overseas adapter; every other kind the domestic one.
    static void installAdapter(int kind)
    {
        LOCCTPObjectFactory::install(kind, [kind](LOCTraderCallbackBase *callback) -> std::unique_ptr<LOCCTPObjectBase> {
            if (kind == LOCCTPObjectType_KivOuter)
                return std::make_unique<TimedAdapter<LOCKivOuterCTPObject>>(callback);
            return std::make_unique<TimedAdapter<LOCKivCTPObject>>(callback);
        });
    }

    static AccountModel account(qint64 id, qint64 brokerId, const QString &user = "880001")
    {
        AccountModel account;
        account.id = id;
        account.brokerId = brokerId;
        account.accountName = user;
        account.password = "sim123456";
        account.appId = "simulator_app";
        account.authCode = "0000000000000000";
        account.productInfo = "vorbek";
        return account;
    }

    // The domestic demo account on a broker of that kind; overseas for 7.
    static AccountModel demoAccount(qint64 id, int kind)
    {
        // For any kind but the overseas one, the kind itself serves as the broker id.
        return kind == LOCCTPObjectType_KivOuter ? account(id, 7, "990001") : account(id, kind);
    }

    // Starts the account through the manager and waits for its login: the
    // unit running and its thread past the login it told (a stop before
    // that drops the login that came meanwhile, untold, as it should).
    std::shared_ptr<LOCTradeProcessUnit> loggedIn(const AccountModel &account)
    {
        // Starts at -1 so that a callback that never ran fails the check. The value is read
        // straight after startTrading(), so the callback is expected to have run by the time that
        // returns.
        int outcome = -1;
        manager->startTrading({account}, [&](LOCTradeCommandBase *command) {
            outcome = static_cast<LOCTradeCommandUnitBase *>(command)->outcome;
        });
        EXPECT_EQ(outcome, 0);
        std::shared_ptr<LOCTradeProcessUnit> unit = manager->findUnit(QString::number(account.id));
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A failure therefore lets the test go on, and the returned pointer may be null.
        EXPECT_TRUE(unit);
        if (unit) {
            EXPECT_TRUE(waitFor([&] {
                return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Running
                    && unit->lifecycle().loggedIn();
            }));
        }
        return unit;
    }

    // The two futures the front's demo accounts hold, as reference data.
    static QList<InstrumentModel> frontInstruments()
    {
        QList<InstrumentModel> instruments;
        for (const char *id : {"rb2405", "m2405"}) {
            InstrumentModel instrument;
            instrument.instrumentID = id;
            // A digit 2 in second place means a one-letter product: "m2405" gives "m", while
            // "rb2405" gives "rb". This holds only for contract years that begin with 2.
            instrument.productID = QString(id).left(id[1] == '2' ? 1 : 2);
            instrument.exchange = id[0] == 'r' ? "SHFE" : "DCE";
            instrument.productClass = "1";
            instrument.volumeMultiple = 10;
            instruments.append(instrument);
        }
        return instruments;
    }

    // A buy placed through the manager, as the unit holds it once the broker
    // has given it its exchange id; a default order if that never happens.
    LOCOrderModel placeBuy(const std::shared_ptr<LOCTradeProcessUnit> &unit, const QString &instrument, double price,
                           int volume, int orderRef)
    {
        // Starts at 1, so the wait below ends only when the callback reports 0; a refused order
        // runs it into its timeout and fails the check.
        int result = 1;
        manager->reqOrderInsert(unit->loginTexts().tradeID(), instrument, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, price,
                                volume, orderRef, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                [&](LOCTradeCommandBase *c) { result = c->result; });
        EXPECT_TRUE(waitFor([&] { return result == 0; }));
        LOCOrderModel placed;
        EXPECT_TRUE(waitFor([&] {
            // Each poll takes a fresh copy of the orders. The match is by orderRef alone, so the
            // reference has to be unused in this unit: with two matches the later one in the list
            // wins.
            for (const LOCOrderModel &o : unit->ordersCopy()) {
                if (o.orderRef == orderRef && !o.orderSysId.isEmpty())
                    placed = o;
            }
            return !placed.orderSysId.isEmpty();
        }));
        return placed;
    }

    // Confirms the statement so that orders go through.
    void confirmSettlement(const std::shared_ptr<LOCTradeProcessUnit> &unit)
    {
        int result = 1;
        manager->settlementInfoConfirm(unit->loginTexts().tradeID(), [&](LOCTradeCommandBase *c) { result = c->result; });
        // Two separate waits: the unit no longer asking for confirmation and the command reporting
        // 0 are both needed, and neither is taken to imply the other.
        EXPECT_TRUE(waitFor([&] { return !unit->statement().settlementConfirmRequired(); }));
        EXPECT_TRUE(waitFor([&] { return result == 0; }));
    }

    BrokerFrontProcess front;
    // Declared after front and so destroyed before it: the engine never outlives the front process
    // it talks to.
    std::unique_ptr<LOCTradeProcessManager> manager = std::make_unique<LOCTradeProcessManager>();
};
