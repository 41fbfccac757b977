/*
 * Tests the trading unit from the bottom up: the lookup rules per unit kind, then the command
 * queue alone, then whole units that log in against a scripted front. In the fixture tests,
 * `front` is told by text commands to stay silent, refuse or space requests, and `manager` or the
 * unit itself takes the requests. A command's outcome comes back through a callback, often after
 * the request has returned, so tests poll with waitFor before checking. Where order and timing
 * matter, adapterCalls() gives the calls made on the adapter with their times. Settlement
 * confirmation gates orders, so tests that place orders confirm first where it is required.
 */
#include "localctp/localunit/TradeEngineFixture.h"

#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCTradeCommandQueue.h"
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "localctp/localunit/LOCUnitKinds.h"
#include "manager/market/MarketManager.h"
#include "support/LOCUnitStandIn.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

using Unit = LOCTradeProcessUnit;

// The match is exact and case-sensitive: "VKT" is kind 1, while "vkt" and the empty text fall to
// kind 0. Kind 0 has zero for its wait and both intervals, so a zero here means an unknown
// category and not a very fast one.
TEST(LOCTradeProcessUnitTable, KindsIntervalsAndWaitsByServerCategory)
{
    struct Case
    {
        const char *category;
        int kind, loginWait, orderInterval, queryInterval;
    };
    // Several categories may share one kind: VKT and VKTSIM both give kind 1 and so the same
    // numbers. VKTOUT keeps kind 1's intervals but waits only 15000 ms for a login, a quarter of
    // what the other known kinds allow.
    const Case cases[] = {
        {"VKT", 1, 60000, 50, 100},    {"VKTSIM", 1, 60000, 50, 100}, {"QS", 2, 60000, 300, 1200},
        {"RH", 3, 60000, 300, 1200},   {"JYS", 4, 60000, 300, 1200},  {"CYD", 5, 60000, 300, 300},
        {"WH", 6, 60000, 200, 400},    {"VKTOUT", 7, 15000, 50, 100}, {"vkt", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        const int kind = LOCUnitKinds::kindOfServerCategory(c.category);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(LOCUnitKinds::loginWaitMsOf(kind), c.loginWait);
        EXPECT_EQ(LOCUnitKinds::orderInsertIntervalOf(kind), c.orderInterval);
        EXPECT_EQ(LOCUnitKinds::queryIntervalOf(kind), c.queryInterval);
    }
}

// For kinds 1 and 7 the rows ask for a confirmation even when the confirm date equals the trading
// day or no statement text came. For kinds 2 and 5 the answer depends on the confirm date, the
// statement text and the trading day together.
TEST(LOCTradeProcessUnitTable, SettlementConfirmationRule)
{
    // tradingDay is the account's own (0: not known).
    struct Case
    {
        int kind;
        const char *confirmDate, *content;
        int tradingDay;
        bool required;
    };
    // Kind 5 on day 20240102 shows the order of the checks. A blank confirm date requires
    // confirmation with or without a statement. The older date 20240101 requires it only if there
    // is a statement to confirm. A date equal to the trading day or later, such as 20240103, does
    // not require it.
    const Case cases[] = {
        {1, "20240102", "", 20240102, true},          {7, "20240102", "", 0, true},
        {5, "", "statement", 20240102, true},         {5, "", "", 20240102, true},
        {5, "20240101", "", 20240102, false},         {5, "20240101", "statement", 20240102, true},
        {5, "20240102", "statement", 20240102, false}, {5, "20240103", "statement", 20240102, false},
        // No day known: no confirmation is known to be today's.
        {2, "20240102", "statement", 0, true},        {2, "20240102", "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.kind).arg(c.confirmDate).arg(c.tradingDay).toStdString());
        LOCSettlementInfoConfirm confirm;
        confirm.confirmDate = c.confirmDate;
        EXPECT_EQ(LOCUnitKinds::settlementConfirmRequiredFor(c.kind, confirm, c.content, c.tradingDay), c.required);
    }
}

// Codes 6, 9 and 11 share one text on purpose, so the text alone does not tell which step of the
// login failed. Code 0 and the unlisted 12 both give the text for an unknown reason, which is the
// fallback.
TEST(LOCTradeProcessUnitTable, LoginFailureTexts)
{
    const QMap<int, QString> texts = {
        {2, "登陆失败：连接服务器失败"}, {3, "登陆失败：认证失败"},     {4, "登陆失败：不合法的登录"},
        {5, "登陆失败：核算单确认失败"}, {6, "登陆失败：账户数据获取失败"}, {9, "登陆失败：账户数据获取失败"},
        {10, "登陆失败：用户要求退出"},  {0, "登陆失败：未知"},         {12, "登陆失败：未知"},
        // The investor or the broker's parameters of the login chain.
        {11, "登陆失败：账户数据获取失败"},
    };
    for (auto it = texts.begin(); it != texts.end(); ++it)
        EXPECT_EQ(LOCUnitKinds::loginFailureText(it.key()), it.value()) << it.key();
}

// The flag given to push picks the lane: true marks an answer, which goes ahead of every ordinary
// command but behind the answers already waiting.
TEST(LOCTradeCommandQueueTest, AnswersJumpAheadAndAWakeEndsTheWait)
{
    LOCTradeCommandQueue queue;
    auto *back1 = new LOCTradeCommandBase;
    auto *back2 = new LOCTradeCommandBase;
    auto *answer1 = new LOCTradeCommandBase;
    auto *answer2 = new LOCTradeCommandBase;
    auto *answer3 = new LOCTradeCommandBase;
    queue.push(back1, false);
    queue.push(answer1, true);
    queue.push(back2, false);
    queue.push(answer2, true);
    // Answers keep their order among themselves: the book took them so.
    EXPECT_EQ(queue.snapshot(), (QList<LOCTradeCommandBase *>{answer1, answer2, back1, back2}));
    LOCTradeCommandBase *first = nullptr;
    // A zero wait is enough because the commands are already queued; pop hands back the head and
    // returns at once.
    ASSERT_TRUE(queue.pop(first, std::chrono::milliseconds(0)));
    EXPECT_EQ(first, answer1);
    // A popped command belongs to whoever popped it, so the test deletes each one after comparing
    // its pointer.
    delete first;
    // One that comes once the first was taken goes behind the one still
    // waiting, and ahead of the rest.
    queue.push(answer3, true);
    // answer1 has left, so the queue held answer2, back1, back2 when answer3 came. Placing answer3
    // after the last waiting answer gives answer2, answer3, back1, back2.
    for (LOCTradeCommandBase *expected : {answer2, answer3, back1, back2}) {
        LOCTradeCommandBase *got = nullptr;
        ASSERT_TRUE(queue.pop(got, std::chrono::milliseconds(0)));
        EXPECT_EQ(got, expected);
        delete got;
    }
    // A wake ends only a wait in progress: wake until the wait has ended.
    std::atomic<bool> returned{false};
    // A single wake could fall before pop has begun to wait and be lost, which would leave the
    // test hanging for the full hour. Repeating it until the flag is set removes that race.
    std::thread waker([&] {
        while (!returned)
            queue.wake();
    });
    LOCTradeCommandBase *none = nullptr;
    // With an hour's timeout and an empty queue, only the wake can bring this back in reasonable
    // time. The false result tells a woken caller that it got no command.
    EXPECT_FALSE(queue.pop(none, std::chrono::hours(1)));
    returned = true;
    // The waker uses the queue and the flag by reference, so it must have ended before these
    // locals go out of scope.
    waker.join();
}

// Closing hands the commands still queued to the caller, who then owns them and must delete or
// complete them. From then on push returns false and takes no ownership.
TEST(LOCTradeCommandQueueTest, AClosedQueueTakesNothingMore)
{
    LOCTradeCommandQueue queue;
    auto *queued = new LOCTradeCommandBase;
    ASSERT_TRUE(queue.push(queued, false));
    EXPECT_EQ(queue.close(), QList<LOCTradeCommandBase *>{queued});
    delete queued;
    // Refused, a command stays its pusher's.
    LOCTradeCommandBase late;
    // `late` lives on the stack, so a queue that kept or deleted it after refusing would corrupt
    // memory. The answer flag is set to show that even the fast lane is shut.
    EXPECT_FALSE(queue.push(&late, true));
    EXPECT_EQ(queue.size(), 0);
}

// A Loan lets another thread act in place of the unit's thread, and converts to true only if the
// turn was granted. It is granted only while the unit's thread is waiting inside pop, so the two
// never execute at the same time.
TEST(LOCTradeCommandQueueTest, ARequesterBorrowsTheTurnOnlyFromAnIdleUnit)
{
    using Loan = LOCTradeCommandQueue::Loan;
    LOCTradeCommandQueue queue;
    EXPECT_FALSE(Loan(queue)) << "the unit's thread has not waited yet";
    // The unit's thread: takes commands, each held until the test lets go.
    std::atomic<int> taken{0};
    // `taken` counts the commands the thread has popped and `released` how many it may finish.
    // After the first pop `mine` is 1 and the thread spins until `released` reaches 1, which keeps
    // it outside pop, visibly busy, for as long as the test needs.
    std::atomic<int> released{0};
    std::atomic<bool> stop{false};
    std::thread unit([&] {
        while (!stop) {
            LOCTradeCommandBase *command = nullptr;
            // The short timeout brings the thread back to look at `stop` even when no command
            // comes; without it the join at the end could hang.
            if (!queue.pop(command, std::chrono::milliseconds(20)))
                continue;
            delete command;
            const int mine = ++taken;
            while (released < mine && !stop)
                std::this_thread::yield();
        }
    });
    // The optional lets the test try for a loan again and again and then give it back at a chosen
    // moment with reset(). The retry is needed because the thread may not have reached its wait
    // yet.
    std::optional<Loan> turn;
    ASSERT_TRUE(waitFor([&] { return bool(turn.emplace(queue)); }));
    EXPECT_FALSE(Loan(queue)) << "one turn at a time";
    // Queued while lent: the unit's thread takes it once the turn is back.
    ASSERT_TRUE(queue.push(new LOCTradeCommandBase, false));
    // The thread is still inside pop, but while the turn is lent the queued command must not be
    // handed to it, or two threads would be executing at once.
    EXPECT_EQ(taken, 0);
    turn.reset();
    ASSERT_TRUE(waitFor([&] { return taken == 1; }));
    EXPECT_FALSE(Loan(queue)) << "the unit's thread is executing";
    released = 1;
    // Given back on the way out of an exception too.
    ASSERT_TRUE(waitFor([&] {
        try {
            const Loan thrown(queue);
            if (thrown)
                throw std::runtime_error("adapter");
        } catch (const std::runtime_error &) {
            return true;
        }
        return false;
    }));
    ASSERT_TRUE(queue.push(new LOCTradeCommandBase, false));
    // Had the exception left the turn lent, the thread could never take this second command and
    // the count would stay at 1.
    ASSERT_TRUE(waitFor([&] { return taken == 2; })) << "the turn was not given back";
    released = 2;
    // The temporary Loan gives the turn back at the end of the expression, so a success here
    // leaves nothing lent when the queue is closed.
    ASSERT_TRUE(waitFor([&] { return bool(Loan(queue)); }));
    // Both commands pushed were popped and deleted by the thread, so close has none to hand back.
    EXPECT_TRUE(queue.close().isEmpty());
    EXPECT_FALSE(Loan(queue)) << "closed";
    stop = true;
    unit.join();
}

// Adds nothing to the fixture; it exists because TEST_F takes the suite's name from the fixture
// class.
class LOCTradeProcessUnitTest : public TradeEngineFixture
{
};

TEST_F(LOCTradeProcessUnitTest, LoginDataChecksPerKind)
{
    // Kinds 2-5 have no adapter of their own yet: with complete data they
    // fail at construction and stay connecting. (WH, kind 6, logs in end to
    // end in the broker tests.)
    for (int kind = 2; kind <= 5; ++kind)
        LOCCTPObjectFactory::install(kind, nullptr);
    struct Case
    {
        int kind;
        const char *blank;
        const char *text;
    };
    // Each row blanks one field that its kind's check looks at, and expects that kind's own
    // message. The row of kind 4 with a blank authCode is different: that kind does not check the
    // field, so the data passes and the start fails one step later, at construction. Kind 0 has no
    // check to run and fails for that reason.
    const Case cases[] = {
        {1, "password", "Velkranto数据检查错误"}, {2, "authCode", "券商数据检查错误"},
        {3, "appId", "融航数据检查错误"},         {4, "password", "杰宜斯数据检查错误"},
        {5, "password", "创易达数据检查错误"},    {6, "authCode", "文华数据检查错误"},
        {7, "password", "Velkranto外盘数据检查错误"}, {4, "authCode", "CTP Object构造失败"},
        {0, "", "CTP Object类型未定，无法检查"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        AccountModel data = c.kind ? demoAccount(100 + c.kind, c.kind) : account(100, 0);
        if (QString(c.blank) == "password")
            data.password.clear();
        else if (QString(c.blank) == "authCode")
            data.authCode.clear();
        else if (QString(c.blank) == "appId")
            data.appId.clear();
        Unit unit(manager.get());
        // Taking over the account does not look at these fields, so incomplete data is accepted
        // here and refused only by startProcessUnit.
        EXPECT_TRUE(unit.setCTPLoginInfo(data));
        EXPECT_FALSE(unit.startProcessUnit());
        EXPECT_EQ(log.count(QString::fromUtf8(c.text)), 1);
        // Which step failed decides both the log and the state. A failed data check adds the
        // general message and leaves the state at 0; a failed construction comes after the unit
        // has moved to connecting, so the general message is absent and the state is 1.
        const bool constructionFailed = QString(c.text) == "CTP Object构造失败";
        EXPECT_EQ(log.count(QString::fromUtf8("CTP Object数据检查失败")), constructionFailed ? 0 : 1);
        EXPECT_EQ(unit.lifecycle().unitState(), constructionFailed ? 1 : 0);
    }
}

// The second argument of account() picks the broker: 42 is not known at all, while 9 is known but
// has the server category "vkt", which gives no usable kind. The same unit then takes a good
// account, so a refusal does not spoil it for a later attempt.
TEST_F(LOCTradeProcessUnitTest, AccountTakeOverRefusals)
{
    LogCapture log;
    Unit unit(manager.get());
    EXPECT_FALSE(unit.setCTPLoginInfo(account(1, 42)));
    EXPECT_EQ(log.count(QString::fromUtf8("无法获得对应的broker信息:42")), 1);
    EXPECT_FALSE(unit.setCTPLoginInfo(account(1, 9)));
    EXPECT_EQ(log.count(QString::fromUtf8("无法处理的服务器类别:vkt")), 1);
    EXPECT_TRUE(unit.setCTPLoginInfo(account(1, 1)));
    // An accepted account fixes the unit's identity and pacing before any start: the account id 1
    // becomes the trade id "1", and kind 1 brings the 60000 ms login wait.
    EXPECT_EQ(unit.loginTexts().tradeID(), "1");
    EXPECT_EQ(unit.lifecycle().ctpObjectType(), 1);
    EXPECT_EQ(unit.pacing().loginWaitMs(), 60000);
}

TEST_F(LOCTradeProcessUnitTest, StatusSequenceOfALoginAndItsEnd)
{
    // The spy has to be in place before the login, or the Connecting status would be missed.
    QSignalSpy statuses(manager.get(), &LOCTradeProcessManager::signalLOCTraderStatusChanged);
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->lifecycle().threadPhase(), Unit::ThreadPhase_LoggedIn);
    manager->stopTrading({demoAccount(1, 1)}, {});
    // Checked without polling: when stopTrading returns, the unit's thread has already stopped.
    EXPECT_EQ(unit->lifecycle().unitState(), Unit::UnitState_Disconnected);
    EXPECT_EQ(unit->lifecycle().threadPhase(), Unit::ThreadPhase_Stopped);
    QList<int> seen;
    for (const QList<QVariant> &args : statuses) {
        EXPECT_EQ(args.at(0).toString(), "1");
        seen.append(args.at(1).value<TraderStatus>());
    }
    // The end may be reported more than once, so only the first two statuses are fixed in number.
    // Whatever follows them must be Disconnected, and at least one such status must come.
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.mid(0, 2), (QList<int>{TraderStatus_Connecting, TraderStatus_Normal}));
    for (int status : seen.mid(2))
        EXPECT_EQ(status, TraderStatus_Disconnected);
}

// With the front silent on the login request, the unit has to give up by itself. The rows also
// check that a reconnecting unit logs a different text from one that logs in for the first time.
TEST_F(LOCTradeProcessUnitTest, UnansweredLoginTimesOut)
{
    ASSERT_EQ(front.control("silence ReqUserLogin on").left(2), "OK");
    struct Case
    {
        int kind;
        bool reconnecting;
        const char *text;
    };
    const Case cases[] = {
        {7, false, "账号990001连接超时"},
        {7, true, "账号990001重连时连接超时"},
        {1, false, "账号880001连接超时"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        Unit unit(manager.get());
        ASSERT_TRUE(unit.setCTPLoginInfo(demoAccount(1, c.kind)));
        // The wait is taken from the kind when the account is set, so it is checked first and only
        // then cut to 300 ms. Shortening it before setCTPLoginInfo would be overwritten by the
        // kind's value.
        EXPECT_EQ(unit.pacing().loginWaitMs(), LOCUnitKinds::loginWaitMsOf(c.kind));
        unit.pacing().setLoginWaitMs(300);
        unit.takeLoginHistory(c.reconnecting);
        ASSERT_TRUE(unit.startProcessUnit());
        // RunFinished means the thread's run ended on its own; Stopped is the phase after a reset
        // or stop from outside.
        EXPECT_TRUE(waitFor([&] { return unit.lifecycle().threadPhase() == Unit::ThreadPhase_RunFinished; }));
        EXPECT_EQ(unit.lifecycle().unitState(), Unit::UnitState_Disconnected);
        EXPECT_EQ(log.count(QString::fromUtf8(c.text)), 1);
        // A finished cycle must drop its adapter type and connection texts as well, so that the
        // next start does not work with leftovers.
        EXPECT_EQ(unit.lifecycle().ctpObjectType(), 0) << "the cycle left its adapter";
        EXPECT_TRUE(unit.loginTexts().connection().userId.isEmpty());
    }
}

// A reset has to leave nothing behind: no queued command, no order, no quote registration, and no
// requester still waiting for a callback.
TEST_F(LOCTradeProcessUnitTest, ResetEndsAWaitingLoginAndCompletesEveryRequest)
{
    ASSERT_EQ(front.control("silence ReqQryInstrumentMarginRate on").left(2), "OK");
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    QList<int> results;
    const auto record = [&](LOCTradeCommandBase *c) { results.append(c->result); };
    // The second query replaces the first, which is never answered.
    manager->reqQryInstrumentMarginRate("1", "rb2405", LOCTradeHedgeType_Speculation, record);
    manager->reqQryInstrumentMarginRate("1", "m2405", LOCTradeHedgeType_Speculation, record);
    EXPECT_TRUE(waitFor([&] { return results.size() == 1; }));
    EXPECT_EQ(results, QList<int>{-1});

    MarketManager *market = MarketManager::instance();
    market->assignQuoteSlot("rb2405");
    // The registration is made on both sides, in the market manager and in the unit's own list,
    // because the reset must clear both.
    market->registQuote(unit.get(), QuoteRegistType_Simple, false, {"rb2405"}, {});
    unit->valuation().setQuoteRegistrations({"rb2405"});

    unit->resetUnit(true);
    EXPECT_EQ(unit->lifecycle().threadPhase(), Unit::ThreadPhase_Stopped);
    EXPECT_EQ(unit->lifecycle().unitState(), Unit::UnitState_Disconnected);
    EXPECT_EQ(unit->lifecycle().ctpObjectType(), 0);
    EXPECT_TRUE(unit->pendingCommands().isEmpty());
    EXPECT_TRUE(unit->valuation().quoteRegistrationsCopy().isEmpty());
    EXPECT_TRUE(unit->ordersCopy().isEmpty());
    // The reset itself is complete when it returns, but the callback of the second query may
    // arrive a little later, hence the wait. Both queries end with -1, so an abandoned request is
    // completed as failed and not forgotten.
    EXPECT_TRUE(waitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (QList<int>{-1, -1}));
    // Deregistering again finds no registration left.
    LogCapture log;
    // The market manager logs this text when asked to remove a registration it does not hold. One
    // such line therefore proves that the reset already removed it.
    market->registQuote(unit.get(), QuoteRegistType_DeregistSimple, false, {"rb2405"}, {});
    EXPECT_EQ(log.count(QString::fromUtf8("在没有注册信息的情况下收到了交易界面的取消注册命令。icode:rb2405")), 1);
}

TEST_F(LOCTradeProcessUnitTest, ResetDuringTheLoginWaitEndsTheThread)
{
    ASSERT_EQ(front.control("silence ReqUserLogin on").left(2), "OK");
    Unit unit(manager.get());
    ASSERT_TRUE(unit.setCTPLoginInfo(demoAccount(1, 1)));
    ASSERT_TRUE(unit.startProcessUnit());
    // Waiting until the front has seen the login request makes sure that the reset falls inside
    // the login wait and not before it.
    EXPECT_TRUE(waitFor([&] { return front.received("ReqUserLogin").size() == 1; }));
    unit.resetUnit(true);
    // The login wait is still kind 1's 60000 ms here, so a thread that has finished by now was
    // ended by the reset and not by the timeout.
    EXPECT_TRUE(unit.isFinished());
    EXPECT_EQ(unit.lifecycle().threadPhase(), Unit::ThreadPhase_Stopped);
    EXPECT_EQ(unit.lifecycle().unitState(), Unit::UnitState_Disconnected);
}

TEST_F(LOCTradeProcessUnitTest, OrdersWaitForTheConfirmedStatement)
{
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->statement().settlementConfirmRequired());
    LogCapture log;
    // The value 1 stands for "callback not run yet"; the outcomes checked below are -5 and 0.
    int result = 1;
    int type = 0;
    // This order is refused on the calling thread, so the callback has run before the call returns
    // and the locals can be read without waiting. A refused order must not reach the front either.
    manager->reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3900, 1, 57,
                            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                            [&](LOCTradeCommandBase *c) {
                                result = c->result;
                                type = c->commandType;
                                EXPECT_EQ(c->callbackWrapper, nullptr);
                            });
    EXPECT_EQ(result, -5) << "not refused before the request returned";
    EXPECT_EQ(type, 3);
    EXPECT_EQ(log.count(QString::fromUtf8("无法下单，当前unit尚需要手动确认核算单。账户为:880001")), 1);

    confirmSettlement(unit);
    result = 1;
    // The same order again, with the confirmation as the only difference, which shows that nothing
    // else held the first one back.
    manager->reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3900, 1, 57,
                            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                            [&](LOCTradeCommandBase *c) { result = c->result; });
    EXPECT_TRUE(waitFor([&] { return result == 0; }));
    EXPECT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }));
    const QJsonObject record = front.received("ReqOrderInsert").first().value("record").toObject();
    // The front receives the order reference as text padded with zeros to twelve digits, so 57
    // becomes 000000000057.
    EXPECT_EQ(record.value("OrderRef").toString(), "000000000057");
    // The capture has been open since before the refused order, so a count of one means that only
    // one of the two orders was recorded.
    EXPECT_EQ(log.count(QString::fromUtf8("Order Statistics： [ORDER:")), 1);
}

TEST_F(LOCTradeProcessUnitTest, TheStatementHoldsOrdersFromTheMomentTheUnitRuns)
{
    // The login's signal is raised as the unit turns running, on the
    // adapter's thread, before the unit's own thread goes on.
    std::atomic<bool> seen{false};
    std::atomic<bool> required{false};
    std::atomic<int> result{1};
    // The direct connection runs the handler inside the emit, on the adapter's thread, which is
    // the moment under test. A queued one would run later, when the unit's thread might already
    // have moved on. This is also why the shared values are atomic.
    QObject::connect(
        manager.get(), &LOCTradeProcessManager::signalLOCLoginErrorId, manager.get(),
        [&](QString tradeID, int errorId) {
            std::shared_ptr<Unit> unit = manager->findUnit(tradeID);
            if (errorId != 0 || !unit || unit->lifecycle().unitState() != Unit::UnitState_Running)
                return;
            required = unit->statement().settlementConfirmRequired();
            // A refusal runs the callback before the request returns, so `result` is final by the
            // time `seen` is set.
            manager->reqOrderInsert(tradeID, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3900, 1,
                                    58, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                    [&](LOCTradeCommandBase *c) { result = c->result; });
            seen = true;
        },
        Qt::DirectConnection);
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    // The handler returns early for a failed login or a unit that is not running yet. Without this
    // check the test could go on without ever having placed the order.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(required);
    EXPECT_EQ(result, -5);
    EXPECT_TRUE(front.received("ReqOrderInsert").isEmpty());
}

TEST_F(LOCTradeProcessUnitTest, AConfirmationCompletesWithTheBrokersAnswer)
{
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    ASSERT_EQ(front.control(QString::fromUtf8("refuse-request ReqSettlementInfoConfirm 42 结算单确认失败")).left(2), "OK");
    struct Outcome
    {
        int result = 1;
        int errorId = 0;
    };
    // Sends one confirmation and waits for its callback, so the locals captured by reference are
    // still alive when it runs. The response may be absent, in which case errorId stays 0.
    const auto confirm = [&] {
        Outcome outcome;
        bool done = false;
        manager->settlementInfoConfirm("1", [&](LOCTradeCommandBase *c) {
            outcome.result = c->result;
            if (const auto &answer = static_cast<LOCTradeCommandReqSettlementInfoConfirm *>(c)->response)
                outcome.errorId = answer->errorId;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return outcome;
    };
    const Outcome refused = confirm();
    // The broker's refusal ends the command as a failed send, with the broker's code 42 kept in
    // the response. The unit must go on requiring confirmation, or orders would pass under a
    // statement that the broker has not accepted as confirmed.
    EXPECT_EQ(refused.result, LOCTradeCommandResult_SendFailed);
    EXPECT_EQ(refused.errorId, 42);
    EXPECT_TRUE(unit->statement().settlementConfirmRequired());

    ASSERT_EQ(front.control("refuse-request ReqSettlementInfoConfirm off").left(2), "OK");
    const Outcome accepted = confirm();
    EXPECT_EQ(accepted.result, 0);
    EXPECT_EQ(accepted.errorId, 0);
    EXPECT_FALSE(unit->statement().settlementConfirmRequired());
}

TEST_F(LOCTradeProcessUnitTest, ALateAnswerNeverCompletesANewerQuery)
{
    // The front leaves the query unanswered; the answers are the test's.
    ASSERT_EQ(front.control("silence ReqQryInstrumentMarginRate on").left(2), "OK");
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    int completions = 0;
    double ratio = 0.0;
    manager->reqQryInstrumentMarginRate("1", "rb2405", LOCTradeHedgeType_Speculation, [&](LOCTradeCommandBase *c) {
        ++completions;
        if (const auto &answer = static_cast<LOCTradeCommandReqQryInstrumentMarginRate *>(c)->response)
            ratio = answer->marginRate.longMarginRatioByMoney;
    });
    ASSERT_TRUE(waitFor([&] { return front.received("ReqQryInstrumentMarginRate").size() == 1; }));
    // The id the front saw is the one the unit is waiting for; sent - 1 then serves as the id of
    // an earlier query.
    const int sent = front.received("ReqQryInstrumentMarginRate").first().value("requestId").toInt();
    LOCInstrumentMarginRateModel rate;
    rate.instrumentId = "rb2405";
    {
        // The answer of an earlier query of the same instrument, late.
        const LOCRequestIds::Answer late(sent - 1);
        // The two answers name the same instrument and differ only in request id and ratio. If the
        // unit matched by instrument alone, it would complete the query with 0.5.
        rate.longMarginRatioByMoney = 0.5;
        unit->receiver().onRspQryInstrumentMarginRate(nullptr, rate, 0, QString());
    }
    // Answers jump the queue: the late one is taken first.
    ASSERT_TRUE(waitFor([&] { return unit->pendingCommands().isEmpty(); }));
    {
        // While it is in scope, the Answer object says which request the callback belongs to, as
        // the callback's arguments carry no id.
        const LOCRequestIds::Answer own(sent);
        rate.longMarginRatioByMoney = 0.07;
        unit->receiver().onRspQryInstrumentMarginRate(nullptr, rate, 0, QString());
    }
    EXPECT_TRUE(waitFor([&] { return completions == 1; }));
    // The ratio tells which answer completed the query: 0.07 is the query's own, 0.5 would be the
    // late one.
    EXPECT_DOUBLE_EQ(ratio, 0.07);
}

TEST_F(LOCTradeProcessUnitTest, OrdersGoAtTheirSpacingWhileAQueryWaitsForItsAnswer)
{
    // Kind 5 stands for the kinds whose own adapters come later.
    installAdapter(LOCCTPObjectType_CYD);
    ASSERT_EQ(front.control("silence ReqQryInstrumentMarginRate on").left(2), "OK");
    for (int kind : {1, 5}) {
        SCOPED_TRACE(kind);
        const qint64 id = 10 + kind;
        auto unit = loggedIn(demoAccount(id, kind));
        ASSERT_TRUE(unit);
        if (unit->statement().settlementConfirmRequired())
            confirmSettlement(unit);
        // The first query goes unanswered and is never given up here: the
        // second waits behind it for good.
        unit->pacing().setQueryAnswerTimeoutMs(3600000);
        {
            // The log is written from another thread, hence the lock. Clearing it here means that
            // the count of 1 below can only come from this test's first query.
            std::lock_guard<std::mutex> lock(adapterCalls().mutex);
            adapterCalls().calls.clear();
        }
        const QString tradeID = QString::number(id);
        manager->reqQryInstrumentMarginRate(tradeID, "rb2405", LOCTradeHedgeType_Speculation, {});
        const auto marginQueries = [&] {
            const std::vector<AdapterCallLog::Call> calls = adapterCalls().snapshot();
            return std::count_if(calls.begin(), calls.end(),
                                 [](const AdapterCallLog::Call &c) { return c.name == "ReqQryInstrumentMarginRate"; });
        };
        ASSERT_TRUE(waitFor([&] { return marginQueries() == 1; }));
        manager->reqQryInstrumentMarginRate(tradeID, "m2405", LOCTradeHedgeType_Speculation, {});
        {
            // Cleared again once the first query has left, so that the log should now hold the
            // three orders and nothing else. A fourth entry would mean that the second query did
            // not wait.
            std::lock_guard<std::mutex> lock(adapterCalls().mutex);
            adapterCalls().calls.clear();
        }
        int done = 0;
        const auto count = [&](LOCTradeCommandBase *c) {
            EXPECT_EQ(c->result, 0);
            ++done;
        };
        for (int i = 0; i < 3; ++i) {
            manager->reqOrderInsert(tradeID, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3000, 1,
                                    0, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, count);
        }
        EXPECT_TRUE(waitFor([&] { return done == 3; }));
        const std::vector<AdapterCallLog::Call> calls = adapterCalls().snapshot();
        ASSERT_EQ(calls.size(), 3u) << "the waiting query went";
        // Three orders give two gaps, each at least the kind's interval: 50 ms for kind 1 and 300
        // ms for kind 5.
        const int orderGap = LOCUnitKinds::orderInsertIntervalOf(kind);
        for (std::size_t i = 1; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].name, "ReqOrderInsert");
            EXPECT_GE(calls[i].atMs - calls[i - 1].atMs, orderGap);
        }
        // Given up at last, the unanswered query lets the next one go.
        unit->pacing().setQueryAnswerTimeoutMs(0);
        // The log was cleared after the first query, so the one counted here is the second, freed
        // once the answer timeout dropped to 0.
        EXPECT_TRUE(waitFor([&] { return marginQueries() == 1; }));
        manager->stopTrading({demoAccount(id, kind)}, {});
    }
}

TEST_F(LOCTradeProcessUnitTest, QueriesGoOneAtATimeAtTheFrontsSpacing)
{
    // Kind 5's own query spacing (300 ms) is shorter than the front takes,
    // and so is the allowance a front that says nothing is given (1 s): this
    // front says it takes one every 1.5 s.
    ASSERT_EQ(front.control("query-rate all 1500").left(2), "OK");
    installAdapter(LOCCTPObjectType_CYD);
    auto unit = loggedIn(demoAccount(15, 5));
    ASSERT_TRUE(unit);
    // A query spaced a little slower to leave shortens no gap: the spacing
    // counts from when a query left.
    adapterCalls().queryTakesMs = 30;
    std::atomic<int> done{0};
    // The third query repeats the first one's instrument and must still be sent and answered
    // separately.
    for (const char *instrument : {"rb2405", "m2405", "rb2405"}) {
        manager->reqQryInstrumentMarginRate("15", instrument, LOCTradeHedgeType_Speculation,
                                            [&](LOCTradeCommandBase *c) {
                                                EXPECT_EQ(c->result, 0);
                                                ++done;
                                            });
    }
    EXPECT_TRUE(waitFor([&] { return done == 3; }));
    adapterCalls().queryTakesMs = 0;
    const std::vector<AdapterCallLog::Call> calls = adapterCalls().snapshot();
    ASSERT_EQ(calls.size(), 3u);
    // Each of the two gaps must reach the front's 1500 ms. Pacing by the kind's own 300 ms would
    // fail here, and the front would also list refusals in its status.
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].atMs - calls[i - 1].atMs, 1500);
    EXPECT_TRUE(front.status().value("queryRefusals").toObject().isEmpty());
}

TEST_F(LOCTradeProcessUnitTest, TheFirstOrderAfterTheLoginGoesAtOnceTheFirstQueryKeepsTheFrontsSpacing)
{
    // A kind-2 order is spaced 300 ms after the previous one; the first one
    // is not spaced at all. The login's own queries went just before the
    // unit's first: asked at once, the front refuses it.
    installAdapter(LOCCTPObjectType_QuanShang);
    auto unit = loggedIn(demoAccount(1, 2));
    ASSERT_TRUE(unit);
    // A confirmation goes in the orders' lane: the order is spaced after it,
    // which went before it was answered here.
    qint64 confirmedAt = -LOCUnitKinds::orderInsertIntervalOf(2);
    if (unit->statement().settlementConfirmRequired()) {
        confirmSettlement(unit);
        confirmedAt = AdapterCallLog::nowMs();
    }
    int queried = 1;
    // The query is asked before the order, yet the order must be first in the adapter's log: a
    // query held back by its spacing must not hold back the orders' lane.
    manager->reqQryInstrumentMarginRate("1", "rb2405", LOCTradeHedgeType_Speculation,
                                        [&](LOCTradeCommandBase *c) { queried = c->result; });
    const qint64 asked = AdapterCallLog::nowMs();
    manager->reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3000, 1, 0,
                            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    EXPECT_TRUE(waitFor([&] { return !adapterCalls().snapshot().empty(); }));
    EXPECT_EQ(adapterCalls().snapshot().front().name, "ReqOrderInsert");
    // The earliest moment the order may go. With no confirmation, confirmedAt is -300, the sum is
    // 0 and the limit is simply `asked`. With a confirmation at 1000 and the order asked at 1010,
    // it is 1300.
    const qint64 mayGo = std::max(asked, confirmedAt + LOCUnitKinds::orderInsertIntervalOf(2));
    // The tolerance is one interval of 300 ms: an order that was made to wait a further full
    // spacing would fail.
    EXPECT_LT(adapterCalls().snapshot().front().atMs - mayGo, LOCUnitKinds::orderInsertIntervalOf(2));
    EXPECT_TRUE(waitFor([&] { return queried != 1; }));
    EXPECT_EQ(queried, 0);
    EXPECT_TRUE(front.status().value("queryRefusals").toObject().isEmpty());
}

TEST_F(LOCTradeProcessUnitTest, ExitBehindThreeRequestsLetsThemFailFirst)
{
    installAdapter(LOCCTPObjectType_QuanShang);
    auto unit = loggedIn(demoAccount(1, 2));
    ASSERT_TRUE(unit);
    if (unit->statement().settlementConfirmRequired())
        confirmSettlement(unit);
    // The first order goes; the spacing after it holds the next three, and
    // the Exit comes behind them.
    QList<int> results;
    const auto order = [&](int ref) {
        unit->reqOrderInsert("rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3000, 1, ref,
                             LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                             [&](LOCTradeCommandBase *c) { results.append(c->result); });
    };
    order(0);
    EXPECT_TRUE(waitFor([&] { return results.size() == 1; }));
    // An hour's spacing keeps the next three orders in the queue for the whole test, so they can
    // end only through the exit and not by being sent.
    unit->pacing().setOrderInsertIntervalMs(3600000);
    for (int i = 1; i < 4; ++i)
        order(i);
    unit->receiver().onFrontDisconnected(nullptr, 0);
    EXPECT_TRUE(waitFor([&] { return results.size() == 4; }));
    // The held orders fail in the order they were asked, before the thread's run ends; the first
    // keeps its 0 because it had already been sent.
    EXPECT_EQ(results, (QList<int>{0, -1, -1, -1}));
    EXPECT_TRUE(waitFor([&] { return unit->lifecycle().threadPhase() == Unit::ThreadPhase_RunFinished; }));
    EXPECT_EQ(unit->lifecycle().unitState(), Unit::UnitState_Disconnected);
    EXPECT_EQ(adapterCalls().snapshot().size(), 1u) << "a held order reached the broker";
}

// Recreates a narrow race: a requester sees the unit running, but the loop ends before the command
// can be queued. The state is set back to running by hand because the real window is too short to
// hit reliably.
TEST_F(LOCTradeProcessUnitTest, ARequestAcceptedAsTheLoopEndsStillCompletes)
{
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    unit->receiver().onFrontDisconnected(nullptr, 0);
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().threadPhase() == Unit::ThreadPhase_RunFinished; }));
    // The request read the running state just before the loop ended.
    LOCUnitStandIn::lifecycle(*unit).setUnitState(Unit::UnitState_Running);
    int result = 1;
    // The request returns false and still runs its callback. A caller must therefore not treat
    // false as "no callback will come", or it would handle the failure twice.
    EXPECT_FALSE(unit->reqOrderInsert("rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3000, 1, 59,
                                      LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                      [&](LOCTradeCommandBase *c) { result = c->result; }));
    EXPECT_TRUE(waitFor([&] { return result != 1; }));
    EXPECT_EQ(result, LOCTradeCommandResult_UnitNotRunning);
    EXPECT_TRUE(unit->pendingCommands().isEmpty());
}

TEST_F(LOCTradeProcessUnitTest, LoopEndsAfterAnExitRequest)
{
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    // A request the loop has answered: the loop has begun, and with it
    // cleared any exit request of an earlier cycle.
    confirmSettlement(unit);
    // Unlike a lost connection, this queues no command; it only leaves a request that the loop
    // notices between two commands. Made before the loop had begun, it would be cleared and the
    // unit would run on.
    unit->askToStop();
    // Seen at the loop's next look, when popCommand's wait ends.
    EXPECT_TRUE(waitFor([&] { return unit->lifecycle().threadPhase() == Unit::ThreadPhase_RunFinished; }));
    EXPECT_EQ(unit->lifecycle().unitState(), Unit::UnitState_Disconnected);
}

} // namespace
