/*
 * Checks close-and-reverse against the simulated front: a request closes the held lots, and once
 * the broker reports the closing orders filled, an opposite opening order of the same volume
 * follows. The manager under test gets its accounts from the directory stub, its prices from a
 * snapshot book and sends through the engine, so a test sets positions and a quote before it makes
 * a request. Results are read in two places, the manager's record of the operation and the inserts
 * the front received. Broker notifications reach the manager either by direct calls on the
 * directory or, after follow(), from the engine's own returns. Follow() must therefore be
 * connected before the request whose returns matter.
 */
#include "localctp/localmanager/BackhandFixture.h"

#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketCombinationManager.h"
#include "support/LogCapture.h"
#include "util/CustomNoUtil.h"

#include <QSet>

namespace {

// What the snapshot endpoints answer, per instrument; a missing one fails.
struct SnapshotBook
{
    // Counts the call first, so refused calls show in the counters too. The two endpoints fail in
    // different ways: the current one with error 7, the backup with result 0 and no entries. A
    // caller therefore has to check the entries as well as the result.
    LOCComplicatedTradeManager::Snapshot answer(const QString &id, bool backup)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++(backup ? backupCalls : currentCalls);
        LOCComplicatedTradeManager::Snapshot snapshot;
        if (!quotes.contains(id) || (backup ? failBackup : failCurrent)) {
            snapshot.result = backup ? 0 : 7;
            return snapshot;
        }
        snapshot.result = 0;
        snapshot.entries.append({id, quotes.value(id)});
        return snapshot;
    }

    // Gives each instrument the same prices, from which the expected order prices follow: last
    // 3950, limits 3700 and 4200. With a tick of 2, ten ticks under the last price is 3950 - 20 =
    // 3930. Adding an id again replaces its quote.
    void add(const QString &id)
    {
        InstrumentQuoteModel quote;
        quote.instrumentID = id;
        quote.lastPrice = 3950;
        quote.lowerLimitPrice = 3700;
        quote.upperLimitPrice = 4200;
        std::lock_guard<std::mutex> lock(mutex);
        quotes.insert(id, quote);
    }

    std::mutex mutex;
    QMap<QString, InstrumentQuoteModel> quotes;
    // On by default, so even a quote the book holds is refused by the current endpoint and comes
    // from the backup one.
    bool failCurrent = true;
    bool failBackup = false;
    int currentCalls = 0;
    int backupCalls = 0;
};

class LOCComplicatedTradeManagerTest : public LoggedInAccountFixture
{
protected:
    void SetUp() override
    {
        // Before any unit thread logs: installing a capture races with them.
        log = std::make_unique<LogCapture>();
        LoggedInAccountFixture::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the manager would be built on a fixture that is not fully set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The callback keeps a pointer to the fixture and reads the snapshot book through it, so
        // the book has to outlive the manager. TearDown drops the manager while the book, a
        // member, still exists.
        backhand = std::make_unique<LOCComplicatedTradeManager>(
            manager.get(), directory,
            [this](const QString &id, bool, bool backup) { return snapshots.answer(id, backup); });
    }

    void TearDown() override
    {
        // The manager holds a plain pointer to the engine, which does not keep the engine alive,
        // so it goes before the base class tears down.
        backhand.reset();
        LoggedInAccountFixture::TearDown();
    }

    CloseAndBackhandReturnType request(const QString &instrumentId, LOCTradeDirectionType direction,
                                       qint64 id = accountId)
    {
        // The trailing arguments are the same in every request, so the result depends on the
        // account, the instrument, the direction and what the manager already has under way.
        return backhand->closeAndBackhand(QString::number(id), instrumentId, direction, 10, 20, 30, 3, 5, true);
    }

    // The one record of that instrument.
    BackhandManageData record(const QString &instrumentId) const
    {
        BackhandManageData found;
        // The loop runs to the end, so with several operations on one instrument the last in the
        // snapshot is returned. With none, the caller gets a default record rather than a failure.
        for (const BackhandManageData &r : backhand->backhandSnapshot()) {
            if (r.instrumentId == instrumentId)
                found = r;
        }
        return found;
    }

    // Builds the order a notification carries. The order reference holds the custom number of a
    // leg, which is how a test addresses one leg of an operation. The key derives from the same
    // number, so an add and a later update for one leg name the same order.
    static LOCOrderModel orderOf(const QString &instrumentId, int customNo, LOCTradeOrderStatusType status)
    {
        LOCOrderModel order;
        order.instrumentId = instrumentId;
        order.orderRef = customNo;
        order.status = status;
        order.orderKey = QString("1|1|%1").arg(customNo);
        return order;
    }

    // Waits until the front holds n order inserts of the instrument.
    bool insertsReach(const QString &instrumentId, int n)
    {
        // Waits for at least n, then looks again for exactly n, so a surplus order fails the check
        // instead of satisfying the wait. With n = 1, two inserts end the wait but return false.
        return waitFor([&] { return inserts(instrumentId).size() >= n; }) && inserts(instrumentId).size() == n;
    }

    std::unique_ptr<LogCapture> log;
    SnapshotBook snapshots;
    std::unique_ptr<LOCComplicatedTradeManager> backhand;
    // What follows the engine's returns for the trader data: a member, so
    // that it goes only after the teardown stopped the units that report
    // to it.
    QObject followContext;
};

// One insert as the front should record it. Direction "0" buys and "1" sells; offset "1" closes
// and "3" closes today's lots only.
struct Sent
{
    const char *direction;
    const char *offset;
    double price;
    int volume;
};

TEST_F(LOCComplicatedTradeManagerTest, ClosingOrdersFollowTheExchangeAndTheReferenceData)
{
    struct Case
    {
        const char *instrument;
        const char *exchange; // nullptr: not in the reference data
        float tick;
        LOCTradeDirectionType direction;
        int yesterday;
        int today;
        // In the order the front receives them: where the volumes are split, the order for older
        // lots comes before the one for today's.
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        // Today's and older lots apart, ten ticks under the last price.
        {"bhshfe1", "SHFE", 2, LOCTradeDirectionType_Buy, 3, 2, {{"1", "1", 3930, 3}, {"1", "3", 3930, 2}}},
        {"bhine1", "INE", 1, LOCTradeDirectionType_Buy, 1, 1, {{"1", "1", 3940, 1}, {"1", "3", 3940, 1}}},
        // Other exchanges close everything with one order.
        {"bhdce1", "DCE", 0.5, LOCTradeDirectionType_Buy, 3, 2, {{"1", "1", 3945, 5}}},
        // A short with only today's lots buys them back ten ticks over.
        {"bhshfe2", "SHFE", 2, LOCTradeDirectionType_Sell, 0, 2, {{"0", "3", 3970, 2}}},
        // Near the limit the limit price holds.
        {"bhshfe3", "SHFE", 100, LOCTradeDirectionType_Sell, 2, 0, {{"0", "1", 4200, 2}}},
        // Without reference data: the limit price itself, volumes apart.
        {"bhnoref1", nullptr, 0, LOCTradeDirectionType_Buy, 3, 2, {{"1", "1", 3700, 3}, {"1", "3", 3700, 2}}},
        {"bhnoref2", nullptr, 0, LOCTradeDirectionType_Sell, 0, 1, {{"0", "3", 4200, 1}}},
        // An instrument whose product is missing: the limit price, the
        // exchange's rule for the volumes.
        {"bhnoprod1", "CZCE", 0, LOCTradeDirectionType_Buy, 1, 1, {{"1", "1", 3700, 2}}},
    };
    QList<LOCInvestorPositionModel> positions;
    for (const Case &c : cases) {
        positions << position(c.instrument, c.direction, c.yesterday, c.today);
        // A null exchange leaves the instrument out of the reference data altogether, while a tick
        // of 0 adds the instrument without its product. The two lead to the same limit price but
        // to different volume rules.
        if (c.exchange)
            addInstrument(c.instrument, c.exchange, c.tick);
        snapshots.add(c.instrument);
    }
    // setPositions replaces the account's whole list, so the positions of all cases are collected
    // first and set once.
    setPositions(accountId, positions);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.instrument);
        EXPECT_EQ(request(c.instrument, c.direction), CloseAndBackhandReturnType_Success);
        // Has to be an assertion that ends the test, since the loop below indexes the received
        // inserts by the expected count.
        ASSERT_TRUE(insertsReach(c.instrument, int(c.sent.size())));
        const QList<QJsonObject> got = inserts(c.instrument);
        for (size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(got[i].value("Direction").toString(), c.sent[i].direction);
            EXPECT_EQ(got[i].value("CombOffsetFlag").toString(), c.sent[i].offset);
            EXPECT_EQ(got[i].value("OrderPriceType").toString(), "2");
            EXPECT_EQ(got[i].value("CombHedgeFlag").toString(), "1");
            // For bhshfe3 ten ticks over the last price would be 3950 + 1000 = 4950, above the
            // upper limit, so 4200 is sent. For bhdce1 it is 3950 - 5 = 3945.
            EXPECT_DOUBLE_EQ(got[i].value("LimitPrice").toDouble(), c.sent[i].price);
            EXPECT_EQ(got[i].value("VolumeTotalOriginal").toInt(), c.sent[i].volume);
            // The kind of order is encoded in the reference number itself and has to survive the
            // trip to the front as text, because it is read back from there.
            EXPECT_EQ(CustomNoUtil::orderTypeOf(got[i].value("OrderRef").toString().toInt()), CustomNoBackhandClose);
        }
        const BackhandManageData r = record(c.instrument);
        // This test never calls follow(), so no return of the front reaches the manager and the
        // record stays at the state the request left it in.
        EXPECT_EQ(r.state, BackhandManageData::State_CloseSent);
        // The reverse covers both closing orders together: 3 older and 2 of today's lots give 5,
        // however the close was split.
        EXPECT_EQ(r.reverseVolume, c.yesterday + c.today);
        EXPECT_EQ(r.accountName, "880001");
    }
}

TEST_F(LOCComplicatedTradeManagerTest, RefusalsCreateNoRecordAndSendNothing)
{
    // Only bhref1 gets a quote. The empty position in bhref2 must still be refused as NoPosition
    // and not as NoQuote, which shows that positions are checked before any price is asked for.
    snapshots.add("bhref1");
    setPositions(accountId, {position("bhref1", LOCTradeDirectionType_Buy, 2, 0),
                             position("bhref2", LOCTradeDirectionType_Buy, 0, 0)});
    // This account has no positions either, yet the expected answer is NotLoggedIn: the login
    // status is judged before the positions.
    TraderData offline;
    offline.tradeId = "4102";
    offline.account = demoAccount(4102, 1);
    offline.status = TraderStatus_Disconnected;
    directory->setAccount(offline);

    struct Case
    {
        const char *name;
        qint64 account;
        const char *instrument;
        LOCTradeDirectionType direction;
        CloseAndBackhandReturnType expected;
    };
    // Account 4999 was never put in the directory, so the lookup finds nothing. The combination
    // was never registered, so it has no legs to take a volume from and counts as no position.
    const Case cases[] = {
        {"no account", 4999, "bhref1", LOCTradeDirectionType_Buy, CloseAndBackhandReturnType_NoPositionData},
        {"logged out", 4102, "bhref1", LOCTradeDirectionType_Buy, CloseAndBackhandReturnType_NotLoggedIn},
        {"other direction", accountId, "bhref1", LOCTradeDirectionType_Sell, CloseAndBackhandReturnType_NoPosition},
        {"empty position", accountId, "bhref2", LOCTradeDirectionType_Buy, CloseAndBackhandReturnType_NoPosition},
        {"unknown combination", accountId, "SP bhx1&bhx2", LOCTradeDirectionType_Buy,
         CloseAndBackhandReturnType_NoPosition},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(request(c.instrument, c.direction, c.account), c.expected);
    }
    EXPECT_TRUE(backhand->backhandSnapshot().empty());
    EXPECT_TRUE(front.received("ReqOrderInsert").isEmpty());
}

TEST_F(LOCComplicatedTradeManagerTest, CombinationClosesItsSmallerLegOnTheCombinationId)
{
    for (const char *leg : {"bhcl1", "bhcl2", "bhcm1"})
        addInstrument(leg, "DCE", 1);
    InstrumentModel full;
    full.instrumentID = "SP bhcl1&bhcl2";
    full.exchange = "DCE";
    full.productClass = "3";
    InstrumentModel halfHeld = full;
    // The second leg of this combination, bhcm1, gets no lots below, so the combination as a whole
    // is not held although bhcl1 is.
    halfHeld.instrumentID = "SP bhcl1&bhcm1";
    MarketCombinationManager::instance()->setCombinationInstrumentModel({full, halfHeld});
    snapshots.add(full.instrumentID);
    snapshots.add(halfHeld.instrumentID);
    // The first leg holds 4 long lots. The second holds 2 + 4 = 6 long and 9 short, so 4 is the
    // smaller volume whichever of its sides is counted.
    setPositions(accountId, {position("bhcl1", LOCTradeDirectionType_Buy, 4, 0),
                             position("bhcl2", LOCTradeDirectionType_Buy, 2, 4),
                             position("bhcl2", LOCTradeDirectionType_Sell, 9, 0)});

    // The two refusals come first and must leave nothing behind. The sell request fails because
    // the first leg has no short lots.
    EXPECT_EQ(request(halfHeld.instrumentID, LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_NoPosition);
    EXPECT_EQ(request(full.instrumentID, LOCTradeDirectionType_Sell), CloseAndBackhandReturnType_NoPosition);
    EXPECT_EQ(request(full.instrumentID, LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_Success);
    ASSERT_TRUE(insertsReach(full.instrumentID, 1));
    // One order goes out under the combination's own id rather than one for each leg, so the front
    // is searched by that id.
    const QJsonObject sent = inserts(full.instrumentID).first();
    EXPECT_EQ(sent.value("CombOffsetFlag").toString(), "1");
    EXPECT_EQ(sent.value("VolumeTotalOriginal").toInt(), 4);
    EXPECT_EQ(record(full.instrumentID).reverseVolume, 4);
}

TEST_F(LOCComplicatedTradeManagerTest, NoQuoteFromEitherSnapshotIsItsOwnResultAndKeepsNoRecord)
{
    // The position exists but the book has no quote, so the request gets as far as the prices and
    // both endpoints are asked once.
    setPositions(accountId, {position("bhquote1", LOCTradeDirectionType_Buy, 1, 0)});
    EXPECT_EQ(request("bhquote1", LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_NoQuote);
    EXPECT_EQ(snapshots.currentCalls, 1);
    EXPECT_EQ(snapshots.backupCalls, 1);
    // Each endpoint logs its own failure. The 7 in the first text is the error the book's current
    // endpoint returned.
    EXPECT_EQ(log->count(QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:7")), 1);
    EXPECT_EQ(log->count(QStringLiteral("获取行情backup快照操作失败")), 1);
    EXPECT_TRUE(backhand->backhandSnapshot().empty());
    // The result needs wording of its own, distinct from the text given for a code the function
    // does not know.
    EXPECT_NE(LOCComplicatedTradeManager::returnTypeText(CloseAndBackhandReturnType_NoQuote),
              LOCComplicatedTradeManager::returnTypeText(99));

    // The backup answers: accepted, and a repeat while it works is refused.
    snapshots.add("bhquote1");
    // The earlier failure kept no record, so it does not count as a duplicate. The current
    // endpoint still fails here; the price comes from the backup.
    EXPECT_EQ(request("bhquote1", LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_Success);
    EXPECT_EQ(request("bhquote1", LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_Duplicate);
    EXPECT_EQ(backhand->backhandSnapshot().size(), 1u);
}

// Notifications of the closing and reverse orders, as the trader data sends
// them, and the state they lead to.
TEST_F(LOCComplicatedTradeManagerTest, NotificationsDriveTheOperation)
{
    using OCT = TraderDataManagerTypes;
    // Each step names a leg and the way its notification arrives: a new order, an update, a replay
    // of the existing list or an error report.
    enum Step { CloseAdd, CloseUpdate, CloseReplay, CloseError, ReverseAdd, ReverseUpdate, ReverseError };
    struct Event
    {
        Step step;
        LOCTradeOrderStatusType status;
    };
    struct Case
    {
        const char *name;
        std::vector<Event> events;
        int state;
        bool reverseSent;
    };
    // The status inside the order decides, not the channel it came by. An error report with status
    // Error fails the operation, while one whose order is still NoTrade leaves the close under
    // way. A fill counts in the first notification as well as in an update.
    const Case cases[] = {
        {"working then filled", {{CloseAdd, LOCTradeOrderStatusType_NoTrade}, {CloseUpdate, LOCTradeOrderStatusType_AllTraded}},
         BackhandManageData::State_ReverseSent, true},
        {"filled at the first notification", {{CloseAdd, LOCTradeOrderStatusType_AllTraded}},
         BackhandManageData::State_ReverseSent, true},
        {"reverse filled", {{CloseAdd, LOCTradeOrderStatusType_AllTraded}, {ReverseAdd, LOCTradeOrderStatusType_NoTrade},
          {ReverseUpdate, LOCTradeOrderStatusType_AllTraded}},
         BackhandManageData::State_Finished, true},
        {"reverse rejected", {{CloseAdd, LOCTradeOrderStatusType_AllTraded}, {ReverseError, LOCTradeOrderStatusType_Error}},
         BackhandManageData::State_Failed, true},
        {"broker cancels the close", {{CloseAdd, LOCTradeOrderStatusType_NoTrade}, {CloseUpdate, LOCTradeOrderStatusType_Canceled}},
         BackhandManageData::State_Failed, false},
        {"close refused by an error report", {{CloseError, LOCTradeOrderStatusType_Error}},
         BackhandManageData::State_Failed, false},
        {"error report of a working close", {{CloseAdd, LOCTradeOrderStatusType_NoTrade}, {CloseError, LOCTradeOrderStatusType_NoTrade}},
         BackhandManageData::State_CloseUnderWay, false},
        {"replayed list ignored", {{CloseReplay, LOCTradeOrderStatusType_AllTraded}},
         BackhandManageData::State_CloseSent, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instrument for each case keeps the insert counts and the records of the cases
        // apart.
        const QString instrument = QString("bhflow%1").arg(++n);
        addInstrument(instrument, "DCE", 1);
        snapshots.add(instrument);
        // The lookup returns a copy, so the new position has to be written back. Appending keeps
        // the earlier cases' positions.
        std::optional<TraderData> account = directory->findAccount(accountId);
        account->positions << position(instrument, LOCTradeDirectionType_Sell, 2, 1);
        directory->setAccount(*account);
        ASSERT_EQ(request(instrument, LOCTradeDirectionType_Sell), CloseAndBackhandReturnType_Success);
        ASSERT_TRUE(insertsReach(instrument, 1));
        const int closeNo = record(instrument).closeLeg.customNo;
        for (const Event &e : c.events) {
            // Read again for each event, since the reverse leg gets its number only when the close
            // has filled. The close's number is settled by the request and read once.
            const int reverseNo = record(instrument).reverseLeg.customNo;
            const bool reverse = e.step == ReverseAdd || e.step == ReverseUpdate || e.step == ReverseError;
            const LOCOrderModel order = orderOf(instrument, reverse ? reverseNo : closeNo, e.status);
            switch (e.step) {
            case CloseAdd:
            case ReverseAdd:
                directory->orderChanged(order, OCT::OrderChangeType_Add);
                break;
            case CloseUpdate:
            case ReverseUpdate:
                directory->orderChanged(order, OCT::OrderChangeType_Update);
                break;
            case CloseReplay:
                directory->orderChanged(order, OCT::OrderChangeType_Init);
                break;
            case CloseError:
            case ReverseError:
                directory->orderError(order, TradeOrderErrorSourceType_ErrRtnOrderInsert);
                break;
            }
        }
        // No wait is needed: the directory stub calls its listeners directly on this thread, so
        // the manager has handled each event when the call returns.
        EXPECT_EQ(record(instrument).state, c.state);
        if (c.reverseSent) {
            ASSERT_TRUE(insertsReach(instrument, 2));
            // Index 0 is the close and index 1 the reverse. The short of 2 + 1 = 3 lots is
            // reversed by buying 3 to open, at the snapshot's last price of 3950 and with price
            // type "1", where the closes use "2".
            const QJsonObject reverse = inserts(instrument).at(1);
            EXPECT_EQ(reverse.value("Direction").toString(), "0");
            EXPECT_EQ(reverse.value("CombOffsetFlag").toString(), "0");
            EXPECT_EQ(reverse.value("OrderPriceType").toString(), "1");
            EXPECT_DOUBLE_EQ(reverse.value("LimitPrice").toDouble(), 3950);
            EXPECT_EQ(reverse.value("VolumeTotalOriginal").toInt(), 3);
            EXPECT_EQ(CustomNoUtil::orderTypeOf(reverse.value("OrderRef").toString().toInt()), CustomNoBackhandOpen);
        } else {
            EXPECT_TRUE(insertsReach(instrument, 1));
        }
        // A finished or failed operation no longer blocks a new one.
        const bool active = c.state >= BackhandManageData::State_CloseSent
                            && c.state <= BackhandManageData::State_ReverseUnderWay;
        // The activity check compares states as a range, so it relies on the enum placing the
        // working states together, from CloseSent to ReverseUnderWay. The notifications do not
        // change the directory's positions, so the 3 lots are still there for a new request to
        // close.
        EXPECT_EQ(request(instrument, LOCTradeDirectionType_Sell),
                  active ? CloseAndBackhandReturnType_Duplicate : CloseAndBackhandReturnType_Success);
    }
}

TEST_F(LOCComplicatedTradeManagerTest, BothClosingLegsMustFinishBeforeTheReverse)
{
    addInstrument("bhlegs1", "SHFE", 1);
    snapshots.add("bhlegs1");
    setPositions(accountId, {position("bhlegs1", LOCTradeDirectionType_Buy, 3, 2)});
    ASSERT_EQ(request("bhlegs1", LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_Success);
    ASSERT_TRUE(insertsReach("bhlegs1", 2));
    // A copy taken while both legs are out. The exchange splits 3 older and 2 of today's lots into
    // two orders, each with its own number.
    const BackhandManageData r = record("bhlegs1");
    directory->orderChanged(orderOf("bhlegs1", r.closeLeg.customNo, LOCTradeOrderStatusType_AllTraded),
                            TraderDataManagerTypes::OrderChangeType_Add);
    // The first fill alone must not start the reverse, or it would go out while 2 lots are still
    // being closed.
    EXPECT_EQ(record("bhlegs1").state, BackhandManageData::State_CloseUnderWay);
    directory->orderChanged(orderOf("bhlegs1", r.closeTodayLeg.customNo, LOCTradeOrderStatusType_AllTraded),
                            TraderDataManagerTypes::OrderChangeType_Add);
    EXPECT_EQ(record("bhlegs1").state, BackhandManageData::State_ReverseSent);
    ASSERT_TRUE(insertsReach("bhlegs1", 3));
    EXPECT_EQ(inserts("bhlegs1").at(2).value("VolumeTotalOriginal").toInt(), 5);
    EXPECT_EQ(inserts("bhlegs1").at(2).value("Direction").toString(), "1");

    // A notification of this manager's kind that matches no active record
    // only logs.
    directory->orderChanged(orderOf("bhlegs1", r.closeLeg.customNo, LOCTradeOrderStatusType_AllTraded),
                            TraderDataManagerTypes::OrderChangeType_Update);
    // The number is of the reverse kind, so the manager takes the notification as its own, but no
    // operation holds that number.
    const int stray = CustomNoUtil::getCustomNo(CustomNoBackhandOpen, 1, 2, 3, 4, 5, false);
    directory->orderChanged(orderOf("bhlegs1", stray, LOCTradeOrderStatusType_AllTraded),
                            TraderDataManagerTypes::OrderChangeType_Update);
    EXPECT_EQ(log->count(QStringLiteral("未能获取到customno为%1的对应反手管理数据").arg(stray)), 1);
    EXPECT_EQ(record("bhlegs1").state, BackhandManageData::State_ReverseSent);
}

TEST_F(LOCComplicatedTradeManagerTest, AFailedCloseTodayCommandEndsTheOperation)
{
    // Has to exist before the request, as it collects only the lines logged while it is connected.
    ProgramLog programLog;
    // An account the directory holds as normal but whose unit the engine
    // does not have: its order commands are refused at once.
    TraderData orphan;
    orphan.tradeId = "4103";
    orphan.account = demoAccount(4103, 1);
    orphan.status = TraderStatus_Normal;
    // Only today's lots, so the single closing order is the close-today one and its failure ends
    // the operation.
    orphan.positions << position("bhfail1", LOCTradeDirectionType_Sell, 0, 2);
    directory->setAccount(orphan);
    addInstrument("bhfail1", "SHFE", 1);
    snapshots.add("bhfail1");

    // Success means the request was accepted. A command the engine refuses shows in the record and
    // the log, not in this result.
    EXPECT_EQ(request("bhfail1", LOCTradeDirectionType_Sell, 4103), CloseAndBackhandReturnType_Success);
    EXPECT_EQ(record("bhfail1").state, BackhandManageData::State_Failed);
    EXPECT_TRUE(record("bhfail1").closeTodayLeg.failed);
    EXPECT_EQ(record("bhfail1").reverseLeg.customNo, 0);
    const QString text = QStringLiteral("用户4103下反手单-平今仓时返回了错误，%1")
                             .arg(tradeCommandResultText(LOCTradeCommandResult_NoUnit));
    // Lines arrive from the log thread, so the text may come after the request has returned.
    EXPECT_TRUE(waitFor([&] { return programLog.count(text, LogLevelError) == 1; })) << qPrintable(programLog.texts().join("\n"));
    EXPECT_TRUE(front.received("ReqOrderInsert").isEmpty());
}

// The whole round at the simulated front: the account's long rb2405 (three
// older lots) is closed there, and the front's order returns reach the
// manager the way the trader data passes them on.
TEST_F(LOCComplicatedTradeManagerTest, EndToEndAtTheFront)
{
    addInstrument("rb2405", "SHFE", 1);
    snapshots.add("rb2405");
    setPositions(accountId, {position("rb2405", LOCTradeDirectionType_Buy, 3, 0)});
    directory->follow(*manager, &followContext);
    // The close sells at 3950 - 10 = 3940, under the front's price, so it fills without resting.
    ASSERT_TRUE(front.control("set-price rb2405 3950").startsWith("OK"));

    ASSERT_EQ(request("rb2405", LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_Success);
    EXPECT_TRUE(waitFor([&] { return record("rb2405").state == BackhandManageData::State_Finished; }))
        << record("rb2405").state;
    const QList<QJsonObject> sent = inserts("rb2405");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("CombOffsetFlag").toString(), "1");
    EXPECT_EQ(sent[1].value("CombOffsetFlag").toString(), "0");
    EXPECT_EQ(sent[1].value("Direction").toString(), "1");
    EXPECT_EQ(sent[1].value("VolumeTotalOriginal").toInt(), 3);

    // The exchange refuses the next close: no reverse follows.
    setPositions(accountId, {position("rb2405", LOCTradeDirectionType_Sell, 0, 3)});
    ASSERT_TRUE(front.control("exchange-reject 合约已停牌").startsWith("OK"));
    ASSERT_EQ(request("rb2405", LOCTradeDirectionType_Sell), CloseAndBackhandReturnType_Success);
    EXPECT_TRUE(waitFor([&] {
        // The finished operation stays in the snapshot, so the refused one is the second and last
        // entry.
        const auto all = backhand->backhandSnapshot();
        return all.size() == 2 && all.back().state == BackhandManageData::State_Failed;
    }));
    // The front records an insert even when the exchange then rejects it: two from the first round
    // plus this close.
    EXPECT_EQ(inserts("rb2405").size(), 3);
}

// The close of a close-and-reverse rests at the front and the trader cancels
// it. The broker's word decides: a cancel it confirmed fails the operation,
// a close it filled as the cancel came is reversed. A close the client
// ended because the front's list lacked it (the cancel answered "order not
// found") may still work there: the operation fails without a reverse, and
// the log view says the close may still be working; its later fill reverses
// nothing.
TEST_F(LOCComplicatedTradeManagerTest, ACloseOnlyTheClientEndedIsNeverReversedAndTheTraderIsTold)
{
    enum class AtTheFront { Nothing, FillAtTheCancel, Unlist, Forget };
    struct Case
    {
        const char *name;
        AtTheFront atTheFront;
        int state;
        int inserts;
        bool told;
    };
    const Case cases[] = {
        {"the front confirms the cancel", AtTheFront::Nothing, BackhandManageData::State_Failed, 1, false},
        {"the front dropped the close", AtTheFront::Forget, BackhandManageData::State_Failed, 1, true},
        {"the front's list lost the close, which works on", AtTheFront::Unlist, BackhandManageData::State_Failed, 1,
         true},
        {"the front fills the close at the cancel", AtTheFront::FillAtTheCancel, BackhandManageData::State_Finished, 2,
         false},
    };
    addInstrument("rb2405", "SHFE", 1);
    snapshots.add("rb2405");
    directory->follow(*manager, &followContext);
    // The close goes 10 ticks below the snapshot's 3950, above the front's
    // price: it rests.
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramLog programLog;
        // One of the front's three lots each: the front holds what the cases
        // before left.
        setPositions(accountId, {position("rb2405", LOCTradeDirectionType_Buy, 1, 0)});
        // All cases trade the same instrument, so inserts and operations are counted from where
        // the previous case ended. The new operation's index is the old size, which relies on
        // records being appended and kept.
        const int before = inserts("rb2405").size();
        const int operations = int(backhand->backhandSnapshot().size());
        ASSERT_EQ(request("rb2405", LOCTradeDirectionType_Buy), CloseAndBackhandReturnType_Success);
        const auto operation = [&] { return backhand->backhandSnapshot().at(size_t(operations)); };
        // The front's unlist, forget and fill commands name the order by its system id, so the
        // case waits until the record has it and the close is resting.
        ASSERT_TRUE(waitFor([&] { return operation().closeLeg.order.status == LOCTradeOrderStatusType_NoTrade
                                         && !operation().closeLeg.order.orderSysId.isEmpty(); }));
        const LOCOrderModel close = operation().closeLeg.order;
        const QString sysId = close.orderSysId.trimmed();
        switch (c.atTheFront) {
        case AtTheFront::Nothing:
            break;
        case AtTheFront::FillAtTheCancel:
            ASSERT_TRUE(front.control("fill-at-cancel on").startsWith("OK"));
            break;
        case AtTheFront::Unlist:
            ASSERT_TRUE(front.control(QStringLiteral("unlist %1 on").arg(sysId)).startsWith("OK"));
            break;
        case AtTheFront::Forget:
            ASSERT_TRUE(front.control("forget " + sysId).startsWith("OK"));
            break;
        }
        manager->reqOrderAction(QString::number(accountId), close.orderKey, {});
        EXPECT_TRUE(waitFor([&] { return operation().state == c.state; })) << operation().state;
        // Reset after every case, so that a cancel in a later one is not filled.
        ASSERT_TRUE(front.control("fill-at-cancel off").startsWith("OK"));
        const QString told = QStringLiteral("用户%1下反手单-平仓委托%2已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，"
                                            "不再反手，请核对账户的委托和持仓")
                                 .arg(accountId)
                                 .arg(close.orderRef);
        // Where no line is expected this holds at once, so the count is taken again at the end of
        // the case, when a late line would show.
        EXPECT_TRUE(waitFor([&] { return programLog.count(told, LogLevelError) == (c.told ? 1 : 0); }))
            << qPrintable(programLog.texts().join("\n"));
        if (c.atTheFront == AtTheFront::Unlist) {
            // The close works on and fills: the broker's word reaches the
            // books, and still no reverse follows.
            ASSERT_TRUE(front.control(QStringLiteral("fill %1 1").arg(sysId)).startsWith("OK"));
            ASSERT_TRUE(waitFor([&] {
                for (const LOCOrderModel &order : unit->ordersCopy()) {
                    if (order.orderKey == close.orderKey)
                        return order.status == LOCTradeOrderStatusType_AllTraded;
                }
                return false;
            }));
            // The unit's books having the fill does not mean the manager has heard of it. Without
            // waiting for the directory to pass it on, the state check could succeed merely
            // because the notification was still on its way.
            EXPECT_TRUE(waitFor([&] { return directory->passedOn(close.orderKey, LOCTradeOrderStatusType_AllTraded); }));
            EXPECT_EQ(operation().state, BackhandManageData::State_Failed);
        }
        // One insert is the close alone; two are the close and its reverse.
        EXPECT_EQ(inserts("rb2405").size(), before + c.inserts);
        EXPECT_EQ(programLog.count(told, LogLevelError), c.told ? 1 : 0);
    }
}

// Several references in the same second keep the kind the manager reads back.
TEST(CustomNoKindTest, ReferencesOfOneSecondKeepTheirKind)
{
    CustomNoUtil numbers;
    // The same kind twice in a row and switches in both directions, so that neither a repeat nor a
    // change of kind may produce a number at or below the last one.
    const CustomNoOrderType kinds[] = {CustomNoBackhandClose, CustomNoBackhandClose, CustomNoBackhandOpen,
                                       CustomNoNormal, CustomNoBackhandOpen};
    QSet<int> seen;
    int last = 0;
    for (int round = 0; round < 3; ++round) {
        for (CustomNoOrderType kind : kinds) {
            // The same time arguments in every call, so the numbers can differ only by what the
            // generator and the kind add.
            const int no = numbers.nextCustomNo(kind, 10, 20, 30, 3, 0, kind == CustomNoBackhandOpen);
            EXPECT_EQ(CustomNoUtil::orderTypeOf(no), kind);
            EXPECT_GT(no, last);
            last = no;
            seen.insert(no);
        }
    }
    // Three rounds of five kinds give 15 references, all different.
    EXPECT_EQ(seen.size(), 15);
}

} // namespace
