/*
 * Feeds a LocalGridCondManager with orders, fills and login events through traderData, then judges
 * it by what it leaves behind: log lines of sent counter-orders, guarded orders, cancel calls and
 * rows of the LocalGridCond table. A typical test starts a grid, reports an order with placed(),
 * fills it with fill() or filledWhole(), and reads sentLines(). The insert given by services()
 * answers with a key built from the manager's own order reference, so a test can read that
 * reference from the log and report the counter-order back under the same key. The log and the
 * grid list grow through a test, which is why loops compare with an earlier count or take the last
 * entry.
 */
#include "localCondOrder/manager/LocalGridCondManager.h"

#include "CondOrderFixture.h"
#include "RepeatedTradeIdCases.h"
#include "UnreadStartCases.h"
#include "support/StoreSettle.h"
#include "support/UserTextCapture.h"
#include "support/WaitFor.h"

#include <functional>
#include <memory>
#include <vector>

// The grid engine listening to the fixture's trader data, fed with orders and
// fills through the trader data's own intake, as the trade engine feeds it.
class LocalGridCondManagerTest : public CondOrderFixture
{
protected:
    // The base fixture is set up first because services() draws on its managers(). The manager is
    // then built and initialised, and the store settled, before a test adds its first grid.
    void SetUp() override
    {
        CondOrderFixture::SetUp();
        grids = std::make_unique<LocalGridCondManager>(services());
        grids->init();
        settleStore();
    }

    // The manager leaves the listener list while its pointer is still valid, and is destroyed
    // before the base fixture takes down the objects it works with.
    void TearDown() override
    {
        traderData.removeSingleAccountListener(grids.get());
        grids.reset();
        CondOrderFixture::TearDown();
    }

    // Supplies what the manager needs. The cancel and storeRetry members are left as they are; the
    // tests concerned with them set their own and build another manager.
    LocalGridCondManager::Services services()
    {
        LocalGridCondManager::Services given;
        // Assigns through the base type, so that the inherited part is filled from the fixture and
        // the other members stay untouched.
        static_cast<CondOrderManagers &>(given) = managers();
        // A fixed clock keeps the outcome independent of the day and hour at which the tests run.
        given.clock = [] { return QDateTime(QDate(2024, 1, 3), QTime(10, 0)); };
        // Placed in this terminal's session 1 of front 1.
        given.insert = [](const QString &, const QString &, LOCTradeDirectionType, LOCTradeOffsetType, double, int,
                          int orderRef, LOCTradeCommandCallback) { return keyOf(1, orderRef); };
        return given;
    }

    // An order's key in session of front 1.
    static QByteArray keyOf(int session, int orderRef)
    {
        // The reference is padded with zeros to 12 places: keyOf(1, 7) gives "1|1|000000000007".
        // The insert callback and the reported counter-orders both use this form, and a difference
        // in padding would make them different orders.
        return QByteArray::number(session) + "|1|" + QByteArray::number(orderRef).rightJustified(12, '0');
    }

    // With wholeOrder the grid answers once, when the order is reported completely filled; without
    // it, each fill is answered. buyParam is the number of ticks added above a bought price,
    // sellParam the number taken off a sold one. A cycles value of 0 means no limit to the chain.
    static GridCondModel gridOf(const char *instrument, bool wholeOrder, int buyParam = 4, int sellParam = 3,
                                int cycles = 0, const char *tradeId = "1")
    {
        GridCondModel grid;
        grid.accountId = QString::fromLatin1(tradeId);
        grid.accountName = QStringLiteral("acc%1").arg(tradeId);
        grid.instrumentid = QString::fromLatin1(instrument);
        grid.isAllTraded = wholeOrder;
        grid.buyParam = buyParam;
        grid.sellParam = sellParam;
        grid.cycleNum = cycles;
        return grid;
    }

    // Adds and starts a grid; its id.
    int startedGrid(const char *instrument, bool wholeOrder, int buyParam = 4, int sellParam = 3, int cycles = 0,
                    const char *tradeId = "1")
    {
        EXPECT_TRUE(grids->addGridCondInfo(gridOf(instrument, wholeOrder, buyParam, sellParam, cycles, tradeId)));
        // The new grid is appended, so its id is read from the end of the list; the add itself
        // reports just success or failure.
        const int id = grids->gridConds().constLast().id;
        EXPECT_TRUE(grids->StartGridCond(id));
        return id;
    }

    // Grids of m2405 and p2405, both DCE, both trading.
    void startedDceGrids(bool wholeOrder)
    {
        // Instruments and products are set before the grids start, so that the counter-orders find
        // a tick size and a trading product.
        instruments.setInstruments({instrument("m2405", "m", "DCE", 1.0), instrument("p2405", "p", "DCE", 2.0)});
        products.setProducts({product("m", 1.0f), product("p", 2.0f)});
        for (const char *id : {"m", "p"})
            products.setProductTradeStatus(QString::fromLatin1(id), 2);
        startedGrid("m2405", wholeOrder);
        startedGrid("p2405", wholeOrder);
    }

    // A new order of the account as the trade engine reports it.
    LOCOrderModel placed(const char *tradeId, const char *key, const char *instrument, char direction, char offset,
                         int volume, double limitPrice = 0.0, int orderRef = 0,
                         LOCTradeOrderStatusType status = LOCTradeOrderStatusType_NoTrade)
    {
        LOCOrderModel order;
        order.orderKey = QString::fromLatin1(key);
        order.instrumentId = QString::fromLatin1(instrument);
        order.direction = LOCTradeDirectionType(direction);
        order.offset = LOCTradeOffsetType(offset);
        order.volume = volume;
        // An order first reported as filled or cancelled has nothing left to trade, so its
        // remaining volume is 0 whatever its volume was.
        order.volumeRemaining = isWorking(status) ? volume : 0;
        order.limitPrice = limitPrice;
        order.orderRef = orderRef;
        order.status = status;
        // The order is reported before the function returns, so a fill sent afterwards finds it.
        // The returned copy carries the key that later fills and updates must repeat.
        traderData.slotLOCTraderOrderUpdate(QString::fromLatin1(tradeId), order, ORDER_MODEL_CHANGE_TYPE_ADD);
        return order;
    }

    // Reports the complete fill, which is what a whole-order grid waits for. The order comes by
    // value, so the caller's copy keeps its first state and can be reported again.
    void filledWhole(const char *tradeId, LOCOrderModel order, double averagePrice)
    {
        order.status = LOCTradeOrderStatusType_AllTraded;
        order.tradedAveragePrice = averagePrice;
        order.volumeRemaining = 0;
        traderData.slotLOCTraderOrderUpdate(QString::fromLatin1(tradeId), order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
    }

    // Reports a single fill, tied to its order by orderKey. The order's own status is not updated
    // here: a whole-order grid needs filledWhole() as well.
    void fill(const char *tradeId, const char *fillId, const LOCOrderModel &order, double price, int volume)
    {
        LOCTradeModel trade;
        trade.tradeIdOfFill = QString::fromLatin1(fillId);
        trade.orderKey = order.orderKey;
        trade.instrumentId = order.instrumentId;
        trade.direction = order.direction;
        trade.offset = order.offset;
        trade.price = price;
        trade.volume = volume;
        traderData.slotLOCTraderTrade(QString::fromLatin1(tradeId), trade);
    }

    // Gathers the counter-orders sent since the start of the test, in the order they were logged.
    // Nothing is cleared between the cases of a loop.
    QStringList sentLines() const { return log.messages().filter(QStringLiteral("网格单报单：")); }

    // The order number of a sent line.
    static int orderNumberOf(const QString &line)
    {
        // Takes the text after the first full-width colon up to the next space: "网格单报单：12 ..."
        // gives 12. Text that is not a number would give 0.
        return line.section(QStringLiteral("："), 1).section(QLatin1Char(' '), 0, 0).toInt();
    }

    // Owned here, while traderData knows it as a listener by plain pointer. It must be removed
    // from the listeners before it is reset or replaced.
    std::unique_ptr<LocalGridCondManager> grids;
};

// Two partial fills leave the whole-order grid silent, the first complete report makes it send one
// order for all 3 lots, and the repeated report adds nothing.
TEST_F(LocalGridCondManagerTest, WholeOrderIsAnsweredOnceAndSingleFillsEachTime)
{
    startedGrid("rb2405", true);
    const LOCOrderModel order = placed("1", "k1", "rb2405", '0', '0', 3, 100.0);
    fill("1", "t1", order, 100.0, 1);
    fill("1", "t2", order, 101.0, 1);
    EXPECT_TRUE(sentLines().isEmpty());
    filledWhole("1", order, 100.5);
    filledWhole("1", order, 100.5);
    EXPECT_EQ(sentLines().size(), 1);
    // The average of 100.5 plus 4 ticks leaves on the tick, the half up.
    EXPECT_EQ(guardedOrders("1"), QStringList{guardKey("rb2405", '1', '3', 105, 3)});

    // The per-fill grid answers three fills with three orders of one lot, priced 104, 105 and 106,
    // which makes 4 lines with the earlier one. The complete report that follows must not be
    // answered on top of them.
    startedGrid("m2405", false);
    const LOCOrderModel single = placed("1", "k2", "m2405", '0', '0', 3, 100.0);
    fill("1", "t3", single, 100.0, 1);
    fill("1", "t4", single, 101.0, 1);
    fill("1", "t5", single, 102.0, 1);
    filledWhole("1", single, 101.0);
    EXPECT_EQ(sentLines().size(), 4);
    EXPECT_TRUE(guardedOrders("1").contains(guardKey("m2405", '1', '1', 104.0, 1)));
    EXPECT_TRUE(guardedOrders("1").contains(guardKey("m2405", '1', '1', 105.0, 1)));
    EXPECT_TRUE(guardedOrders("1").contains(guardKey("m2405", '1', '1', 106.0, 1)));
}

// A broker's replay after a login brings an order's older returns again,
// out of order: each complete fill is answered once. (Fills come once: the
// trade engine tells each once.)
TEST_F(LocalGridCondManagerTest, ReplayedReportsAreAnsweredOnce)
{
    startedGrid("rb2405", true);
    startedGrid("m2405", false);
    // Builds an order return of any stage, keeping traded plus remaining equal to the order's
    // volume. The order is copied, so an older stage can be sent after a newer one.
    const auto reported = [this](LOCOrderModel order, LOCTradeOrderStatusType status, int traded) {
        order.status = status;
        order.volumeTraded = traded;
        order.volumeRemaining = order.volume - traded;
        order.tradedAveragePrice = 100.0;
        traderData.slotLOCTraderOrderUpdate(QStringLiteral("1"), order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
    };
    struct Case
    {
        const char *name;
        const char *instrument;
        std::function<void(const LOCOrderModel &)> reports;
    };
    // The first two cases go to the whole-order grid and step back from filled to an earlier
    // status, which must not make the second filled report look new. The third goes to the
    // per-fill grid, where an older order return follows the fill.
    const std::vector<Case> cases{
        {"filled, part traded, filled", "rb2405",
         [&](const LOCOrderModel &order) {
             reported(order, LOCTradeOrderStatusType_AllTraded, 2);
             reported(order, LOCTradeOrderStatusType_PartTraded, 1);
             reported(order, LOCTradeOrderStatusType_AllTraded, 2);
         }},
        {"filled, not traded, filled", "rb2405",
         [&](const LOCOrderModel &order) {
             reported(order, LOCTradeOrderStatusType_AllTraded, 2);
             reported(order, LOCTradeOrderStatusType_NoTrade, 0);
             reported(order, LOCTradeOrderStatusType_AllTraded, 2);
         }},
        {"a fill, the order's older return", "m2405",
         [&](const LOCOrderModel &order) {
             fill("1", "r1", order, 100.0, 2);
             reported(order, LOCTradeOrderStatusType_NoTrade, 0);
         }},
    };
    int key = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = sentLines().size();
        // A key for each case keeps the cases apart; with a shared key, an order already answered
        // in one case could silence the next.
        const QByteArray orderKey = QByteArray("replayed") + QByteArray::number(++key);
        const LOCOrderModel order = placed("1", orderKey.constData(), c.instrument, '0', '0', 2, 100.0);
        c.reports(order);
        // Exactly one line more: none would mean the fill was missed, two that the replay was
        // answered again.
        EXPECT_EQ(sentLines().size(), before + 1);
    }
}

TEST_F(LocalGridCondManagerTest, CounterOrderSideAndPrice)
{
    // A tick of 0.5 shows that the parameters count ticks and not price units: 4 ticks above 100
    // is 102.0, 3 ticks below is 98.5.
    instruments.setInstruments({instrument("rb2410", "rb", "SHFE", 0.5), instrument("m2410", "m", "DCE", 0.5)});
    struct Case {
        const char *instrument;
        char direction;
        char offset;
        int triggerPriceType;
        // Instrument, direction, offset and price, parted by commas. The instrument here serves
        // the failure message; the check itself takes it from the field above.
        const char *expected;
    };
    const Case cases[] = {
        // Buy open on SHFE: sell close-today 4 ticks above the fill.
        {"rb2410", '0', '0', 0, "rb2410,1,3,102.0"},
        // The same on DCE closes with '1'.
        {"m2410", '0', '0', 0, "m2410,1,1,102.0"},
        // Sell close: buy open 3 ticks below.
        {"m2410", '1', '1', 0, "m2410,0,0,98.5"},
        // The order's limit price as the base.
        {"m2410", '1', '3', 1, "m2410,0,0,88.5"},
    };
    int fillNumber = 0;
    for (const Case &c : cases) {
        GridCondModel grid;
        grid.accountId = QStringLiteral("1");
        grid.accountName = QStringLiteral("acc1");
        grid.instrumentid = QString::fromLatin1(c.instrument);
        grid.buyParam = 4;
        grid.sellParam = 3;
        grid.triggerPriceType = c.triggerPriceType;
        ASSERT_TRUE(grids->addGridCondInfo(grid));
        const int id = grids->gridConds().constLast().id;
        ASSERT_TRUE(grids->StartGridCond(id));
        const QByteArray key = QByteArray("key") + QByteArray::number(++fillNumber);
        // The limit price of 90 differs from the fill price of 100, so the result tells which base
        // was used: 90 less 3 ticks of 0.5 is 88.5, while the fill price would give 98.5.
        const LOCOrderModel order = placed("1", key.constData(), c.instrument, c.direction, c.offset, 1, 90.0);
        fill("1", key.constData(), order, 100.0, 1);
        // Stopped grids stay in the list but no longer answer. Were this one left running, it
        // would answer the next case on the same instrument in place of that case's own grid, and
        // the triggerPriceType of 1 would never be tried.
        ASSERT_TRUE(grids->StopGridCond(id));
        const QStringList parts = QString::fromLatin1(c.expected).split(QLatin1Char(','));
        EXPECT_TRUE(guardedOrders("1").contains(guardKey(c.instrument, parts[1][0].toLatin1(), parts[2][0].toLatin1(),
                                                         parts[3].toDouble(), 1)))
            << c.expected << " not in " << guardedOrders("1").join(QLatin1Char(' ')).toStdString();
    }
}

// With a limit of 2, the user's fill brings counter-order 1 and the fill of that one brings
// counter-order 2. The fill of counter-order 2 finds the limit reached and brings nothing.
TEST_F(LocalGridCondManagerTest, ChainStopsAtItsCycleLimit)
{
    startedGrid("rb2405", false, 4, 3, 2);
    const LOCOrderModel user = placed("1", "u", "rb2405", '0', '0', 1, 100.0, 7);
    fill("1", "f1", user, 100.0, 1);
    ASSERT_EQ(sentLines().size(), 1);
    EXPECT_TRUE(sentLines()[0].contains(QStringLiteral("触发次数：1 账号：acc1")));

    const int firstRef = orderNumberOf(sentLines()[0]);
    // The counter-order is reported under the key that insert returned for it. That key marks it
    // as part of the chain; under another key its fill would count as the start of a new one.
    const LOCOrderModel first = placed("1", keyOf(1, firstRef), "rb2405", '1', '3', 1, 104.0, firstRef);
    fill("1", "f2", first, 104.0, 1);
    ASSERT_EQ(sentLines().size(), 2);
    EXPECT_TRUE(sentLines()[1].contains(QStringLiteral("触发次数：2")));

    const int secondRef = orderNumberOf(sentLines()[1]);
    // The price continues the chain: 104 less 3 ticks of 1 is 101.
    const LOCOrderModel second = placed("1", keyOf(1, secondRef), "rb2405", '0', '0', 1, 101.0, secondRef);
    fill("1", "f3", second, 101.0, 1);
    EXPECT_EQ(sentLines().size(), 2);
}

// Another terminal numbers its orders too: its order with the reference of
// the grid's counter-order is none of the chain's, and its fill begins a
// chain of its own.
TEST_F(LocalGridCondManagerTest, AnOrderOfAnotherSessionWithTheSameReferenceIsNotInTheChain)
{
    // A limit of 1 makes a mix-up visible: an order wrongly taken into the chain would get no
    // answer at all.
    startedGrid("rb2405", false, 4, 3, 1);
    const LOCOrderModel user = placed("1", "u", "rb2405", '0', '0', 1, 100.0, 7);
    fill("1", "f1", user, 100.0, 1);
    ASSERT_EQ(sentLines().size(), 1);
    const int ref = orderNumberOf(sentLines()[0]);
    const LOCOrderModel counter = placed("1", keyOf(1, ref), "rb2405", '1', '3', 1, 104.0, ref);
    // The reference is the same as the counter-order's but the session is 2, so the keys differ.
    // Its fill is answered with count 1, as a user's order would be.
    const LOCOrderModel other = placed("1", keyOf(2, ref), "rb2405", '0', '0', 1, 102.0, ref);
    fill("1", "f2", other, 102.0, 1);
    ASSERT_EQ(sentLines().size(), 2);
    EXPECT_TRUE(sentLines()[1].contains(QStringLiteral("触发次数：1 账号：acc1")));
    // The grid's own counter-order ends its chain of one.
    fill("1", "f3", counter, 104.0, 1);
    EXPECT_EQ(sentLines().size(), 2);
}

// Without a cycle limit the logged trigger count stays 0, for the user's fill and for the
// counter-order's fill alike.
TEST_F(LocalGridCondManagerTest, UnlimitedChainCountsNothing)
{
    startedGrid("rb2405", false);
    const LOCOrderModel user = placed("1", "u", "rb2405", '0', '0', 1, 100.0);
    fill("1", "f1", user, 100.0, 1);
    // The key "c1" is not the one insert returned. An unlimited grid answers the fill all the
    // same, since no place in a chain has to be found.
    const LOCOrderModel first = placed("1", "c1", "rb2405", '1', '3', 1, 104.0, orderNumberOf(sentLines()[0]));
    fill("1", "f2", first, 104.0, 1);
    ASSERT_EQ(sentLines().size(), 2);
    for (const QString &line : sentLines())
        EXPECT_TRUE(line.contains(QStringLiteral("触发次数：0"))) << line.toStdString();
}

TEST_F(LocalGridCondManagerTest, FillOfAnUnknownOrderIsNotAnswered)
{
    startedGrid("rb2405", false);
    // This order is never reported through placed(), so the fill's key leads to no known order.
    // The grid sends nothing and logs one line naming the account and the fill.
    LOCOrderModel unknown;
    unknown.orderKey = QStringLiteral("elsewhere");
    unknown.instrumentId = QStringLiteral("rb2405");
    unknown.direction = LOCTradeDirectionType_Buy;
    fill("1", "f1", unknown, 100.0, 1);
    EXPECT_TRUE(sentLines().isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("网格单:交易账户ID为:acc1 的成交f1找不到对应的报单，无法执行报单")), 1);
}

// Order key and fill id are the same on both accounts, so what has been answered must be
// remembered per account; otherwise the second fill would pass for a repeat of the first.
TEST_F(LocalGridCondManagerTest, SameTradeIdOnTwoAccountsIsAnsweredOnEach)
{
    startedGrid("rb2405", false, 4, 3, 0, "1");
    startedGrid("rb2405", false, 4, 3, 0, "2");
    const LOCOrderModel one = placed("1", "k", "rb2405", '0', '0', 1, 100.0);
    const LOCOrderModel two = placed("2", "k", "rb2405", '0', '0', 1, 100.0);
    fill("1", "T100", one, 100.0, 1);
    fill("2", "T100", two, 100.0, 1);
    ASSERT_EQ(sentLines().size(), 2);
    EXPECT_TRUE(sentLines()[0].endsWith(QStringLiteral("账号：acc1")));
    EXPECT_TRUE(sentLines()[1].endsWith(QStringLiteral("账号：acc2")));
}

// After a login, the fills made while the link was down come one by one
// after the login's lists (the trade engine tells each once, AccountLedger),
// and are answered as soon as the account may order: a list itself is never
// answered.
TEST_F(LocalGridCondManagerTest, FillsToldAfterALoginAreAnsweredOnceTheAccountMayOrder)
{
    startedGrid("rb2405", false);
    // Two lots: one is covered by the fill in the login's list, the other by the fill told
    // afterwards.
    const LOCOrderModel dayOne = placed("1", "k1", "rb2405", '0', '0', 2, 100.0);
    // This fill arrives in the trade list after the login. An answer to it would be priced 104,
    // which the final check on guarded orders rules out.
    LOCTradeModel listed;
    listed.tradeIdOfFill = QStringLiteral("1");
    listed.orderKey = dayOne.orderKey;
    listed.instrumentId = dayOne.instrumentId;
    listed.direction = dayOne.direction;
    listed.offset = dayOne.offset;
    listed.price = 100.0;
    listed.volume = 1;
    traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Disconnected);
    traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
    traderData.slotLOCTraderOrderInit(QStringLiteral("1"), {dayOne});
    traderData.slotLOCTraderTradeInit(QStringLiteral("1"), {listed});
    // With true as the last argument the account may not order yet, so the fill that follows is
    // held back, not dropped. The later call with false releases it.
    traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), LOCSettlementInfoConfirm(), true);
    fill("1", "2", dayOne, 101.0, 1);
    EXPECT_TRUE(sentLines().isEmpty());
    traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), LOCSettlementInfoConfirm(), false);
    ASSERT_EQ(sentLines().size(), 1);
    // The single answer belongs to the fill told after the lists: 101 plus 4 ticks of 1 is 105,
    // for one lot.
    EXPECT_EQ(guardedOrders("1"), QStringList{guardKey("rb2405", '1', '3', 105.0, 1)});
}

// Order keys are the broker's session, front and order reference, which
// the next trading day may give another order (a front started afresh, a
// terminal numbering from 1): once the trade engine tells the account's new
// day, a whole fill under a key the grid answered the day before is
// answered again, live or from the next login's list; the day's own order
// listed again after a login is not.
TEST_F(LocalGridCondManagerTest, OrderKeyRepeatedOnTheNextTradingDayIsAnsweredAgain)
{
    startedDceGrids(true);
    QString day;
    const auto login = [&](const char *loginDay) {
        traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Disconnected);
        traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
        // The new day is told just when it differs from the last one. A login on the same day
        // brings no day change, so the keys already answered must still count as answered.
        if (day != QString::fromLatin1(loginDay)) {
            day = QString::fromLatin1(loginDay);
            traderData.slotLOCTraderTradingDayChanged(QStringLiteral("1"), day, LOCNewDayBook());
        }
    };
    // Gives the order the state in which a login's list would show it once completely filled, with
    // the limit price as its average.
    const auto filled = [](LOCOrderModel order) {
        order.status = LOCTradeOrderStatusType_AllTraded;
        order.tradedAveragePrice = order.limitPrice;
        order.volumeTraded = order.volume;
        order.volumeRemaining = 0;
        return order;
    };
    int caseNumber = 0;
    for (const RepeatedTradeIdCase &c : repeatedTradeIdCases()) {
        SCOPED_TRACE(c.name);
        // Each case a key of its own, repeated on its next day.
        const QByteArray key = "210000001|1|" + QByteArray::number(++caseNumber);
        // Every case starts on the same first day; if the case before ended on another day, this
        // login also tells the change back.
        login("20240103");
        traderData.slotLOCTraderOrderInit(QStringLiteral("1"), {});
        traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), LOCSettlementInfoConfirm(), false);
        const LOCOrderModel dayOne = placed("1", key.constData(), "m2405", '0', '0', 1, 100.0);
        filledWhole("1", dayOne, 100.0);
        const int answered = sentLines().size();
        ASSERT_GT(answered, 0);

        login(c.tradingDay);
        // The next order keeps the key of the first day's order but takes the case's instrument
        // and a price of 120. When the case is not a new order, it is the first day's order again,
        // already filled.
        LOCOrderModel next = dayOne;
        next.instrumentId = QString::fromLatin1(c.instrument);
        next.limitPrice = 120.0;
        if (!c.isNew)
            next = filled(dayOne);
        else if (c.inLoginList)
            next = filled(next);
        // An order in the login's list must be complete there, because no live report follows it.
        // Otherwise the list is empty and the order comes live after the account may trade.
        const QList<LOCOrderModel> listed = c.inLoginList ? QList<LOCOrderModel>{next} : QList<LOCOrderModel>{};
        traderData.slotLOCTraderOrderInit(QStringLiteral("1"), listed);
        traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), LOCSettlementInfoConfirm(), false);
        if (!c.inLoginList) {
            traderData.slotLOCTraderOrderUpdate(QStringLiteral("1"), next, ORDER_MODEL_CHANGE_TYPE_ADD);
            filledWhole("1", next, 120.0);
        }
        // A new order adds one line even though its key was answered before; the day's own order,
        // reported again, adds none. The instrument in the last line confirms which order was
        // answered.
        EXPECT_EQ(sentLines().size(), answered + (c.isNew ? 1 : 0));
        if (c.isNew) {
            EXPECT_TRUE(sentLines().constLast().contains(QString::fromLatin1(c.instrument)));
        }
    }
}

// Both grids match the fill, but the one started first answers: 104 from its 4 ticks is expected,
// and 108 from the second grid's 8 ticks must not appear.
TEST_F(LocalGridCondManagerTest, OnlyTheFirstOfTwoGridsAnswers)
{
    startedGrid("rb2405", false, 4);
    startedGrid("rb2405", false, 8);
    const LOCOrderModel order = placed("1", "k", "rb2405", '0', '0', 1, 100.0);
    fill("1", "f", order, 100.0, 1);
    EXPECT_EQ(guardedOrders("1"), QStringList{guardKey("rb2405", '1', '3', 104.0, 1)});
}

TEST_F(LocalGridCondManagerTest, AccountThatCannotTradeRefusesAndTheGridRuns)
{
    const int id = startedGrid("rb2405", false);
    const LOCOrderModel order = placed("1", "k", "rb2405", '0', '0', 1, 100.0);
    // Lets the account order, so that the refusal below comes from the product's trading status
    // and not from the login.
    traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), LOCSettlementInfoConfirm(), false);
    products.setProductTradeStatus(QStringLiteral("rb"), 3);
    fill("1", "f2", order, 100.0, 1);
    EXPECT_EQ(log.count(QStringLiteral("品种 rb 非交易时间，无法报单")), 1);
    EXPECT_TRUE(sentLines().isEmpty());
    // A refused counter-order does not stop the grid: it remains started under the same id.
    EXPECT_TRUE(grids->gridConds().constLast().isStart);
    EXPECT_EQ(grids->gridConds().constLast().id, id);
}

TEST_F(LocalGridCondManagerTest, ListOperations)
{
    const int id = startedGrid("rb2405", false);
    // The copy is taken from a running grid and so carries isStart as true; it is cleared below
    // before the update that is meant to succeed.
    GridCondModel changed = grids->gridConds().constLast();
    changed.buyParam = 9;
    EXPECT_FALSE(grids->updateGridCondInfo(changed));
    EXPECT_EQ(log.count(QStringLiteral("网格条件单%1正在运行，不能修改").arg(id)), 1);
    EXPECT_TRUE(grids->StopGridCond(id));
    // Stopping a stopped grid returns false and must not write a log line either.
    const int linesBefore = log.messages().size();
    EXPECT_FALSE(grids->StopGridCond(id));
    EXPECT_EQ(log.messages().size(), linesBefore);
    changed.isStart = false;
    EXPECT_TRUE(grids->updateGridCondInfo(changed));
    EXPECT_EQ(sqlite(QStringLiteral("select id, accountId, buyParam from LocalGridCond")),
              QStringList{QStringLiteral("%1|1|9").arg(id)});

    // The copy still holds the first grid's id, yet adding it makes a second grid: the add gives
    // out ids itself. An account name that does not match the account id is accepted on adding and
    // refused on starting.
    GridCondModel foreign = changed;
    foreign.accountName = QStringLiteral("someone");
    EXPECT_TRUE(grids->addGridCondInfo(foreign));
    EXPECT_FALSE(grids->StartGridCond(grids->gridConds().constLast().id));
    EXPECT_EQ(log.count(QStringLiteral("与someone不匹配")), 1);

    // Reloading keeps the grids, all stopped.
    LocalGridCondManager reloaded(services());
    reloaded.init();
    settleStore();
    traderData.removeSingleAccountListener(&reloaded);
    ASSERT_EQ(reloaded.gridConds().size(), 2);
    EXPECT_FALSE(reloaded.gridConds()[0].isStart);
    EXPECT_EQ(reloaded.gridConds()[0].buyParam, 9);

    // Deleting works once per id. The row that remains is the grid with the foreign account name.
    EXPECT_TRUE(grids->deleteGridCondInfo(id));
    EXPECT_FALSE(grids->deleteGridCondInfo(id));
    EXPECT_EQ(sqlite(QStringLiteral("select count(*) from LocalGridCond")), QStringList{"1"});
}

// A clear of the books (一键清仓) stops the grids and cancels the orders
// listed at that moment; a counter-order sent just before, not yet listed,
// is cancelled by the grid engine when its first report shows it working.
// A plain stop leaves it; one listed before the stop is the clear's to
// cancel; one first reported filled or cancelled asks nothing.
TEST_F(LocalGridCondManagerTest, AGridStoppedForAClearCancelsItsCounterOrderWhenReported)
{
    std::vector<std::pair<QString, QString>> cancelled;
    // The services are handed over at construction, so recording cancels needs a new manager. The
    // one from SetUp is unregistered first, since the assignment destroys it.
    LocalGridCondManager::Services given = services();
    given.cancel = [&](const QString &tradeId, const QString &orderKey) { cancelled.emplace_back(tradeId, orderKey); };
    traderData.removeSingleAccountListener(grids.get());
    grids = std::make_unique<LocalGridCondManager>(given);
    grids->init();
    settleStore();

    // A cancel is expected just where three things meet: the stop was for a clear, the
    // counter-order was not yet listed, and its first report shows it still working.
    const struct
    {
        const char *name;
        bool forClear;
        bool listedBeforeTheStop;
        LOCTradeOrderStatusType firstReport;
        bool expectCancel;
    } cases[] = {
        {"stopped for a clear, reported working", true, false, LOCTradeOrderStatusType_NoTrade, true},
        {"stopped for a clear, reported part traded", true, false, LOCTradeOrderStatusType_PartTraded, true},
        {"stopped for a clear, reported filled", true, false, LOCTradeOrderStatusType_AllTraded, false},
        {"stopped for a clear, reported cancelled", true, false, LOCTradeOrderStatusType_Canceled, false},
        {"stopped for a clear, listed before the stop", true, true, LOCTradeOrderStatusType_NoTrade, false},
        {"a plain stop", false, false, LOCTradeOrderStatusType_NoTrade, false},
    };
    int key = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cancelled.clear();
        const int id = startedGrid("rb2405", true);
        const QByteArray filledKey = QByteArray("cleared") + QByteArray::number(++key);
        const LOCOrderModel order = placed("1", filledKey.constData(), "rb2405", '0', '0', 1, 100.0);
        filledWhole("1", order, 100.0);
        ASSERT_FALSE(sentLines().isEmpty());
        // The log keeps the lines of earlier cases, so the counter-order of this case is the last
        // one.
        const int counterRef = orderNumberOf(sentLines().constLast());
        const QByteArray counterKey = keyOf(1, counterRef);
        LOCOrderModel counter;
        // Here the counter-order is known before the stop, so the grid leaves its cancelling to
        // the clear.
        if (c.listedBeforeTheStop)
            counter = placed("1", counterKey.constData(), "rb2405", '1', '1', 1, 104.0, counterRef);
        EXPECT_TRUE(c.forClear ? grids->StopGridCondWithItsOrders(id) : grids->StopGridCond(id));
        if (!c.listedBeforeTheStop)
            counter = placed("1", counterKey.constData(), "rb2405", '1', '1', 1, 104.0, counterRef, c.firstReport);
        // Reported again: asked once at most.
        traderData.slotLOCTraderOrderUpdate(QStringLiteral("1"), counter, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        if (c.expectCancel) {
            // The counter-order was reported twice by now, as new and as an update, and the cancel
            // must have been asked a single time, for the right account and key.
            ASSERT_EQ(cancelled.size(), 1u);
            EXPECT_EQ(cancelled.front().first, QStringLiteral("1"));
            EXPECT_EQ(cancelled.front().second, QString::fromLatin1(counterKey));
        } else {
            EXPECT_TRUE(cancelled.empty());
        }
        // Removes the stopped grid so that the next case starts with a fresh one.
        EXPECT_TRUE(grids->deleteGridCondInfo(id));
    }
}

// Grids a start cannot read (the table held by another program past the
// busy wait, or missing) are not taken for none: the trader is told, the
// list shows them as not loaded, and a try of the read at the database's
// pace lists them (stopped) once it reads, the trader told again.
// Meanwhile no grid is added beside them, whether the table is still held
// or could be written again before a try read it.
TEST_F(LocalGridCondManagerTest, GridsTheStartCouldNotReadAreListedLaterAndNoneIsAddedBeside)
{
    ASSERT_TRUE(grids->addGridCondInfo(gridOf("m2405", false)));
    // The row as stored before any failure. It is compared later to prove that the unread grids
    // were neither lost nor joined by another.
    const QStringList stored = sqlite(QStringLiteral("select id, accountId, instrumentid from LocalGridCond"));
    ASSERT_EQ(stored.size(), 1);
    const GridCondModel beside = gridOf("p2405", false);
    const QString refusal = QStringLiteral("已保存的网格单尚未从本地数据库读出，暂不能新增网格单(账号acc1，合约p2405)：读出后再试");
    for (const UnreadStartCase &c : unreadStartCases()) {
        SCOPED_TRACE(UnreadableTable::nameOf(c.how));
        UserTextCapture user;
        LocalGridCondManager::Services given = services();
        given.storeRetry = c.pace();
        // A second manager on the same database, standing for the next start of the program while
        // the fixture's own manager stays alive.
        LocalGridCondManager next(given);
        QList<qint64> listed;
        QList<bool> unread;
        // Connected before init(), so that the signals of the first read are not missed.
        QObject::connect(&next, &LocalGridCondManager::signalInitTableWidget, &next,
                         [&listed](QList<GridCondModel> list) {
                             for (const GridCondModel &model : list)
                                 listed << model.id;
                         });
        QObject::connect(&next, &LocalGridCondManager::signalStoredGridsUnread, &next,
                         [&unread](bool now) { unread << now; });
        // The add must fail and give the reason through the second argument. Adding while the
        // stored grids are unknown would put a new row beside them.
        const auto addBeside = [&] {
            QString why;
            EXPECT_FALSE(next.addGridCondInfo(beside, &why));
            EXPECT_EQ(why, refusal);
        };
        {
            // The table is unreadable for as long as this object lives. The end of the block makes
            // it usable again, and the later checks depend on that moment.
            UnreadableTable unreadable(QDir(dir.path()).filePath(QStringLiteral("client.sqlite")),
                                       QStringLiteral("LocalGridCond"), c.how);
            next.init();
            settleStore();
            EXPECT_TRUE(next.storedGridsUnread());
            EXPECT_EQ(next.notLoadedText(), QStringLiteral("已保存的网格单未能从本地数据库读出，暂未加载"));
            EXPECT_EQ(user.notices(QStringLiteral("网格单未能从本地数据库读出：已保存的网格单暂未加载，不会运行；"
                                                  "程序将定时重新读取，读出后即加载，无需重新启动程序；"
                                                  "读出前不能新增、修改或删除网格单"),
                                   1),
                      1);
            EXPECT_TRUE(next.gridConds().isEmpty());
            // While the table is held; once it is back, before a try read it.
            if (c.readAgainSoon)
                addBeside();
        }
        // The table could be written again here, but no retry has read it yet, so the add must
        // still be refused: what counts is whether the grids were read, not whether the table is
        // free.
        if (!c.readAgainSoon)
            addBeside();
        EXPECT_EQ(sqlite(QStringLiteral("select id, accountId, instrumentid from LocalGridCond")), stored);
        // With a quick retry the unread signal goes from true to false and the stored id is listed
        // once. With the slow pace it stays at true alone, as no retry has come round.
        if (c.readAgainSoon) {
            EXPECT_EQ(user.notices(QStringLiteral("秒未能读取）：已保存的网格单现已加载，均为停止状态"), 1), 1);
            EXPECT_TRUE(waitFor([&] { return unread == QList<bool>{true, false}; }));
            EXPECT_EQ(listed, QList<qint64>{stored.first().section('|', 0, 0).toLongLong()});
            EXPECT_EQ(next.gridConds().size(), 1);
        } else {
            EXPECT_TRUE(waitFor([&] { return unread == QList<bool>{true}; }));
        }
        // The manager ends with this pass of the loop, so it must leave the listeners before the
        // next case feeds or builds anything.
        traderData.removeSingleAccountListener(&next);
    }
}
