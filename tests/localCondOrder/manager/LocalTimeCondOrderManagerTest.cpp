#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "AddRefusalCases.h"
#include "DeletionRefusalCases.h"
#include "FiringDayCases.h"
#include "TimeCondEngineFixture.h"

TEST_F(LocalTimeCondOrderManagerTest, OrderMadeInTheEveningFiresTheNextMorning)
{
    LocalTimeCondOrderModel evening = order("rb2405", "09:30:00");
    evening.creationTime = QStringLiteral("20240103 21:00:00");
    add(evening);
    tick("2024-01-03T21:00:15");
    tick("2024-01-04T00:00:05");
    tick("2024-01-04T09:29:45");
    EXPECT_EQ(sentCount(), 0);
    EXPECT_EQ(rows(), QStringList{"1|0|1"});

    tick("2024-01-04T09:30:00");
    EXPECT_EQ(sentCount(), 1);
    EXPECT_EQ(log.count(QStringLiteral("时间条件单报单：")), 1);
    EXPECT_EQ(rows(), QStringList{"1|1|1"});
    EXPECT_EQ(stateChanges(), QStringList{"1:1"});
    EXPECT_EQ(guardedOrders("1"), QStringList{guardKey("rb2405", '0', '0', 3500.0, 2)});

    // Fired orders leave the working list.
    tick("2024-01-04T09:30:15");
    EXPECT_EQ(sentCount(), 1);
}

// A real market rests at the weekend: the order made on Friday evening for
// 09:30 waits for Monday 09:30, not for Saturday nor for Monday's open.
TEST_F(LocalTimeCondOrderManagerTest, OrderMadeOnFridayWaitsForMondayWhereTheWeekendRests)
{
    LocalTimeCondOrderModel friday = order("rb2405", "09:30:00");
    friday.creationTime = QStringLiteral("20240105 21:00:00");
    add(friday);
    products.setProductTradeStatus(QStringLiteral("rb"), 1);
    tick("2024-01-06T09:30:00");
    tick("2024-01-07T09:30:00");
    products.setProductTradeStatus(QStringLiteral("rb"), 2);
    tick("2024-01-08T09:00:00");
    EXPECT_EQ(sentCount(), 0);
    tick("2024-01-08T09:30:00");
    EXPECT_EQ(sentCount(), 1);
}

// A market that trades at the weekend (the demo's) fires time orders at
// their time on Saturday and Sunday: one made the evening before, one made
// a minute ahead.
TEST_F(LocalTimeCondOrderManagerTest, AMarketTradingAtTheWeekendFiresAtTheOrdersTime)
{
    LocalTimeCondOrderModel friday = order("rb2405", "09:30:00");
    friday.creationTime = QStringLiteral("20240105 21:00:00");
    add(friday);
    LocalTimeCondOrderModel sunday = order("m2405", "10:01:00");
    sunday.creationTime = QStringLiteral("20240107 10:00:00");
    add(sunday);
    tick("2024-01-06T09:29:45");
    EXPECT_EQ(sentCount(), 0);
    tick("2024-01-06T09:30:00");
    EXPECT_EQ(sentCount(), 1);
    tick("2024-01-07T10:00:45");
    EXPECT_EQ(sentCount(), 1);
    tick("2024-01-07T10:01:00");
    EXPECT_EQ(sentCount(), 2);
    EXPECT_EQ(stateChanges(), (QStringList{"1:1", "2:1"}));
}

// A time order whose trigger time cannot be read would never be due: added
// or changed to such a time, it is refused and the trader told at once (the
// order as it was stays); a readable time is taken. One stored all the same
// (an older client's row, a damaged file) is told at the start and says on
// its row that it never fires (TimeCondLateOrderTest).
TEST_F(LocalTimeCondOrderManagerTest, AnOrderWhoseTimeCannotBeReadIsRefusedAtEntry)
{
    UserTextCapture user;
    for (const char *time : {"25:61:00", "24:00:00", "09:05", "bad", ""}) {
        SCOPED_TRACE(time);
        add(order("rb2405", time));
        EXPECT_EQ(user.notices(QStringLiteral("时间条件单的触发时间“%1”无法识别，未添加：合约：rb2405 ;%1 时 买 开仓 2 手，账号：acc1")
                                   .arg(QLatin1String(time)),
                               1),
                  1);
    }
    EXPECT_TRUE(rows().isEmpty());

    add(order("rb2405", "23:59:59"));
    EXPECT_EQ(rows(), QStringList{"1|0|1"});
    LocalTimeCondOrderModel changed = order("rb2405", "25:61:00");
    changed.id = 1;
    emit manager->signalUpdateLocalTimeCondOrderModel(changed);
    sync();
    EXPECT_EQ(user.notices(QStringLiteral("时间条件单的触发时间“25:61:00”无法识别，未修改：合约：rb2405 ;25:61:00 时 买 开仓 2 手，账号：acc1"), 1),
              1);
    EXPECT_EQ(sqlite(QStringLiteral("select TIME from LocalTimeCond")), QStringList{"23:59:59"});
    tick("2024-01-03T23:59:59");
    EXPECT_EQ(sentCount(), 1);
}

// The database refuses the new order (a full disk, another program holding
// it past the busy wait): it is not placed, never goes out, and the trader
// is told at once.
TEST_F(LocalTimeCondOrderManagerTest, AnOrderTheDatabaseRefusedIsToldNotPlaced)
{
    const QString refused =
        QStringLiteral("时间条件单未能写入本地数据库，未添加，不会触发：合约：rb2405 ;09:05:00 时 买 开仓 2 手，账号：acc1");
    for (const AddRefusal &c : addRefusals()) {
        SCOPED_TRACE(c.name);
        UserTextCapture user;
        {
            RefusedAdds refusing(c, QDir(dir.path()).filePath(QStringLiteral("client.sqlite")),
                                 QStringLiteral("LocalTimeCond"));
            add(order("rb2405", "09:05:00"));
            EXPECT_EQ(user.notices(refused, 1), 1);
            EXPECT_EQ(user.shown(refused, 1), 1);
        }
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_TRUE(reports->states().isEmpty());
        tick("2024-01-03T09:05:00");
        EXPECT_EQ(sentCount(), 0);
    }
    add(order("rb2405", "09:05:15"));
    EXPECT_EQ(rows(), QStringList{"1|0|1"});
    tick("2024-01-03T09:05:15");
    EXPECT_EQ(sentCount(), 1);
}

TEST_F(LocalTimeCondOrderManagerTest, DayOrdersExpireAt1630)
{
    add(dayOrder("rb2405", "23:00:00"));
    add(order("rb2405", "23:00:00"));
    tick("2024-01-03T16:29:50");
    EXPECT_EQ(rows(), (QStringList{"1|0|1", "2|0|1"}));
    tick("2024-01-03T16:30:05");
    EXPECT_EQ(rows(), (QStringList{"1|2|1", "2|0|1"}));
    EXPECT_EQ(stateChanges(), QStringList{"1:2"});
    tick("2024-01-03T16:30:20");
    EXPECT_EQ(stateChanges(), QStringList{"1:2"});
    // The good-till-expiry order still fires.
    tick("2024-01-03T23:00:00");
    EXPECT_EQ(rows(), (QStringList{"1|2|1", "2|1|1"}));
}

// A day order ends with its account's trading day: a check after the
// broker's day moved on expires it before it may fire, whatever the market
// server's day; before the account's day is known the market's stands in,
// at loading too. An order made now takes its account's day.
TEST_F(LocalTimeCondOrderManagerTest, DayOrdersEndWithTheirAccountsDay)
{
    struct Case {
        const char *name;
        int marketDay;
        int brokerDay;
        bool expires;
    };
    const Case cases[] = {
        {"the account's day moved on", 20240103, 20240104, true},
        {"the market's day alone moved on", 20240104, 20240103, false},
        {"the account's day not known, the market's moved on", 20240104, 0, true},
        {"neither moved on", 20240103, 20240103, false},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        marketDay = 20240103;
        brokerDay = 20240103;
        add(dayOrder("rb2405", "09:05:00"));
        ++id;
        marketDay = c.marketDay;
        brokerDay = c.brokerDay;
        tick("2024-01-03T09:05:00");
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalTimeCond where id = %1").arg(id)),
                  QStringList{c.expires ? "2" : "1"});
        EXPECT_EQ(stateChanges().filter(QRegularExpression(QStringLiteral("^%1:").arg(id))),
                  QStringList{QStringLiteral("%1:%2").arg(id).arg(c.expires ? 2 : 1)});
    }
    EXPECT_EQ(sentCount(), 2);

    marketDay = 20240104;
    brokerDay = 20240103;
    LocalTimeCondOrderModel made = order("rb2405", "23:00:00");
    made.tradingDay = 20240104;
    add(made);
    EXPECT_EQ(sqlite(QStringLiteral("select TRADINGDAY from LocalTimeCond where id = %1").arg(id + 1)),
              QStringList{"20240103"});
}

// Within the window after its due time (TimeCondLateOrderTest has what
// comes after it).
TEST_F(LocalTimeCondOrderManagerTest, RefusedOrderIsTriedAgainAtEveryTick)
{
    products.setProductTradeStatus(QStringLiteral("rb"), 3);
    add(order("rb2405", "11:30:00"));
    tick("2024-01-03T11:30:00");
    tick("2024-01-03T11:30:15");
    EXPECT_EQ(log.count(QStringLiteral("品种 rb 暂停交易（中间休息），无法执行时间条件单触发的报单")), 2);
    EXPECT_EQ(sentCount(), 0);
    traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Disconnected);
    products.setProductTradeStatus(QStringLiteral("rb"), 2);
    tick("2024-01-03T11:30:30");
    EXPECT_EQ(log.count(QStringLiteral("交易账户ID为:1 的状态为:8，无法执行报单")), 1);
    traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
    tick("2024-01-03T11:30:45");
    EXPECT_EQ(sentCount(), 1);
    EXPECT_EQ(rows(), QStringList{"1|1|1"});
}

TEST_F(LocalTimeCondOrderManagerTest, TicksDoNothingWhileNobodyIsLoggedIn)
{
    add(dayOrder("rb2405", "16:30:00"));
    // Stored by an older client: refused at entry now.
    LocalTimeCondOrderModel unreadable = order("rb2405", "bad");
    ASSERT_TRUE(LocalDBManager::instance()->insertLocalTimeCond(&unreadable));
    loggedIn = false;
    manager.reset();
    startManager();
    const QStringList loaded = stateChanges();
    tick("2024-01-03T16:30:00");
    EXPECT_EQ(sentCount(), 0);
    EXPECT_EQ(log.count(QStringLiteral("时间条件单的有效时间")), 0);
    EXPECT_EQ(rows(), (QStringList{"1|0|1", "2|0|1"}));
    EXPECT_EQ(stateChanges(), loaded);
    loggedIn = true;
    tick("2024-01-03T16:30:15");
    EXPECT_EQ(sentCount(), 1);
}

TEST_F(LocalTimeCondOrderManagerTest, SnapshotComesFromTheMarketOfTheInstrument)
{
    answerSnapshots(reply(0, QStringLiteral("CL2406.NYMEX"), 70.12f, 70.15f));
    add(order("CL2406.NYMEX", "09:10:00", '1'));
    tick("2024-01-03T09:10:00");
    answerSnapshots(reply(0, QStringLiteral("rb2405"), 3456.0f, 3457.0f));
    add(order("rb2405", "09:10:00", '1'));
    tick("2024-01-03T09:10:15");
    const std::vector<SnapshotCall> made = calls();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[0].outer);
    EXPECT_FALSE(made[0].backup);
    EXPECT_EQ(made[1].instrumentId, QStringLiteral("rb2405"));
    EXPECT_FALSE(made[1].outer);
    EXPECT_EQ(log.count(QStringLiteral("CL2406.NYMEX %1 买").arg(double(70.15f), 0, 'g')), 1);
    EXPECT_EQ(log.count(QStringLiteral("rb2405 3457 买 开仓 2 手")), 1);
}

TEST_F(LocalTimeCondOrderManagerTest, FailedPrimarySnapshotFallsBackToTheBackup)
{
    answerSnapshots(failure(7), reply(0, QStringLiteral("rb2405"), 3450.0f, 3451.0f));
    add(order("rb2405", "09:10:00", '0'));
    tick("2024-01-03T09:10:00");
    EXPECT_EQ(log.count(QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:7")), 1);
    EXPECT_EQ(log.count(QStringLiteral("rb2405 3450 买 开仓 2 手")), 1);
    EXPECT_EQ(rows(), QStringList{"1|1|1"});
}

TEST_F(LocalTimeCondOrderManagerTest, OrderWithoutAnySnapshotOrPriceStaysWorking)
{
    answerSnapshots(failure(7), failure(9));
    add(order("rb2405", "09:10:00", '1'));
    tick("2024-01-03T09:10:00");
    EXPECT_EQ(log.count(QStringLiteral("获取行情backup快照操作失败")), 1);
    EXPECT_EQ(sentCount(), 0);
    EXPECT_EQ(rows(), QStringList{"1|0|1"});
    EXPECT_TRUE(stateChanges().isEmpty());

    // A snapshot without the needed price does not send it either.
    answerSnapshots(reply(0, QStringLiteral("rb2405"), 3450.0f, InstrumentQuoteModel::absentPrice));
    tick("2024-01-03T09:10:15");
    EXPECT_EQ(sentCount(), 0);
    EXPECT_EQ(rows(), QStringList{"1|0|1"});

    // Nor is it refused as its own repeat once the price is there.
    risk.openRepeatInterval = 60000;
    answerSnapshots(reply(0, QStringLiteral("rb2405"), 3450.0f, 3451.0f));
    tick("2024-01-03T09:10:30");
    EXPECT_EQ(log.count(QStringLiteral("rb2405 3451 买 开仓 2 手")), 1);
    EXPECT_EQ(rows(), QStringList{"1|1|1"});
}

TEST_F(LocalTimeCondOrderManagerTest, RequestsHandledDuringASnapshotAreRespected)
{
    answerSnapshots(reply(0, QStringLiteral("rb2405"), 3450.0f, 3451.0f));
    add(order("rb2405", "09:10:00", '1'));
    add(order("m2405", "09:10:00", '1'));
    {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        // The engine's thread works on while the snapshot is fetched, here
        // the next check and the deletion of the first order.
        duringSnapshot = [this] {
            QMetaObject::invokeMethod(manager.get(), "checkTimeCondOrders", Qt::QueuedConnection);
            emit manager->signalDeleteLocalTimeCondOrderModel(1);
            ThreadCall::run(reports.get(), [] {});
        };
    }
    tick("2024-01-03T09:10:00");
    // The nested check asked for nothing again; the deleted order is not sent.
    int firstAsked = 0;
    for (const SnapshotCall &call : calls())
        firstAsked += call.instrumentId == QStringLiteral("rb2405") ? 1 : 0;
    EXPECT_EQ(firstAsked, 1);
    EXPECT_EQ(log.count(QStringLiteral("时间条件单ID:1 已被修改或删除，不再报单")), 1);
    EXPECT_EQ(rows(), (QStringList{"1|0|0", "2|0|1"}));
    EXPECT_EQ(sentCount(), 0);
}

// A snapshot the server holds keeps only its own order waiting: another
// order falling due meanwhile fires at its time, the held one is not asked
// for again, and once the answer comes it fires at the fetched price.
TEST_F(LocalTimeCondOrderManagerTest, AHeldSnapshotHoldsOnlyItsOwnOrder)
{
    answerSnapshots(reply(0, QStringLiteral("rb2405"), 3456.0f, 3457.0f));
    add(order("rb2405", "09:10:00", '1'));
    add(order("m2405", "09:10:15"));
    holdSnapshotsOf(QStringLiteral("rb2405"));
    tick("2024-01-03T09:10:00");
    tick("2024-01-03T09:10:15");
    tick("2024-01-03T09:10:30");
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(log.count(QStringLiteral("m2405 3500 买 开仓 2 手")), 1);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(rows(), (QStringList{"1|0|1", "2|1|1"}));

    holdSnapshotsOf(QString());
    sync();
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(log.count(QStringLiteral("rb2405 3457 买 开仓 2 手")), 1);
    EXPECT_EQ(rows(), (QStringList{"1|1|1", "2|1|1"}));
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(LocalTimeCondOrderManagerTest, TwoDueOrdersFireInListOrderWithConsecutiveSequences)
{
    // Late on a Sunday: no number drawn earlier in the process is larger.
    for (const char *instrument : {"rb2405", "m2405"}) {
        LocalTimeCondOrderModel sunday = order(instrument, "23:59:00");
        sunday.creationTime = QStringLiteral("20240107 23:58:00");
        add(sunday);
    }
    tick("2024-01-07T23:59:00");
    const QStringList sent = log.messages().filter(QStringLiteral("时间条件单报单："));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("rb2405")));
    EXPECT_TRUE(sent[1].contains(QStringLiteral("m2405")));
    const int first = sent[0].section(QStringLiteral("："), 1).section(QLatin1Char(' '), 0, 0).toInt();
    const int second = sent[1].section(QStringLiteral("："), 1).section(QLatin1Char(' '), 0, 0).toInt();
    // Bits 4-10 carry the low seven bits of the engine's sequence.
    EXPECT_EQ(((second >> 4) & 0x7f) - ((first >> 4) & 0x7f), 1);
}

TEST_F(LocalTimeCondOrderManagerTest, LoadingExpiresStaleOrders)
{
    LocalTimeCondOrderModel yesterday = dayOrder("rb2405", "10:00:00");
    yesterday.tradingDay = 20240102;
    LocalTimeCondOrderModel unknown = order("xx9999", "10:00:00");
    LocalTimeCondOrderModel lasting = order("rb2405", "10:00:00");
    lasting.tradingDay = 20240102;
    for (LocalTimeCondOrderModel model : {yesterday, unknown, lasting})
        ASSERT_TRUE(LocalDBManager::instance()->insertLocalTimeCond(&model));
    emit manager->signalStartTimeCondOrder();
    sync();
    const QList<LocalTimeCondOrderModel> shown = reports->shown();
    EXPECT_EQ(rows(), (QStringList{"1|2|1", "2|2|1", "3|0|1"}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].id, 3);
    EXPECT_EQ(log.count(QStringLiteral("初始化从数据库获取价格条件单model时，获取到过期合约：xx9999")), 1);
}

// Reference data not loaded yet judges nothing: every stored order stays as
// it was stored, and a day order of an earlier day ends at the first check.
TEST_F(LocalTimeCondOrderManagerTest, LoadingWithoutReferenceDataExpiresNothing)
{
    manager.reset();
    referenceData = &noInstruments;
    LocalTimeCondOrderModel yesterday = dayOrder("rb2405", "10:00:00");
    yesterday.tradingDay = 20240102;
    LocalTimeCondOrderModel unknown = order("xx9999", "10:00:00");
    for (LocalTimeCondOrderModel model : {yesterday, unknown})
        ASSERT_TRUE(LocalDBManager::instance()->insertLocalTimeCond(&model));
    loggedIn = false;
    startManager();
    EXPECT_EQ(rows(), (QStringList{"1|0|1", "2|0|1"}));
    EXPECT_EQ(reports->shown().size(), 2);
    EXPECT_EQ(log.count(QStringLiteral("获取到过期合约")), 0);
    loggedIn = true;
    tick("2024-01-03T10:00:00");
    EXPECT_EQ(rows(), (QStringList{"1|2|1", "2|0|1"}));
    EXPECT_EQ(sentCount(), 0);
}

// The trader's deletion is answered whatever the order's state. A fired
// order whose request is on its way is refused (its fate decides whether it
// works again); once the broker took it, its row is marked deleted. A
// database that refuses the write, or cannot be read, deletes nothing and
// says so.
TEST_F(LocalTimeCondOrderManagerTest, DeletionsOfFiredOrdersAreAnswered)
{
    add(order("rb2405", "09:05:00"));
    add(order("rb2405", "12:00:00"));
    add(order("rb2405", "13:00:00"));
    tick("2024-01-03T09:05:00");
    LocalTimeCondOrderModel fired = order("rb2405", "11:00:00");
    fired.id = 1;
    QStringList answers;
    QObject receiver;
    QObject::connect(manager.get(), &LocalTimeCondOrderManager::signalDeleteTimeCondOrder, &receiver,
                     [&answers](int id) { answers << QStringLiteral("%1 deleted").arg(id); });
    QObject::connect(manager.get(), &LocalTimeCondOrderManager::signalDeleteTimeCondOrderRefused, &receiver,
                     [&answers](int id, const QString &why) { answers << QStringLiteral("%1 %2").arg(id).arg(why); });
    const auto deleteOrders = [&](std::initializer_list<int> ids) {
        answers.clear();
        for (int id : ids)
            emit manager->signalDeleteLocalTimeCondOrderModel(id);
        sync();
        QCoreApplication::processEvents();
        return answers;
    };
    emit manager->signalUpdateLocalTimeCondOrderModel(fired);
    EXPECT_EQ(deleteOrders({1, 2}), (QStringList{"1 条件单已触发，正在等待报单结果，暂不能删除", "2 deleted"}));
    EXPECT_EQ(log.count(QStringLiteral("修改价格条件单时，未能找到id：1的Model")), 1);
    EXPECT_EQ(log.count(QStringLiteral("删除时间条件单时，ID:1的报单尚无结果，未删除")), 1);
    EXPECT_EQ(rows(), (QStringList{"1|1|1", "2|0|0", "3|0|1"}));

    brokerTakes(sent().at(0));
    for (const DeletionRefusal &refusal : deletionRefusals(QStringLiteral("LocalTimeCond"))) {
        sqlite(refusal.breaks);
        EXPECT_EQ(deleteOrders({1, 3}), (QStringList{"1 " + refusal.why, "3 未能写入本地数据库，条件单未删除"}))
            << refusal.name;
        sqlite(refusal.mends);
        EXPECT_EQ(rows(), (QStringList{"1|1|1", "2|0|0", "3|0|1"})) << refusal.name;
    }

    EXPECT_EQ(deleteOrders({1}), QStringList{"1 deleted"});
    EXPECT_EQ(log.count(QStringLiteral("删除时间条件单时，ID:1已不在运行中，已删除其记录")), 1);
    EXPECT_EQ(rows(), (QStringList{"1|1|0", "2|0|0", "3|0|1"}));
    tick("2024-01-03T12:00:00");
    EXPECT_EQ(sentCount(), 1);

    manager.reset();
    startManager();
    ASSERT_EQ(reports->shown().size(), 1);
    EXPECT_EQ(reports->shown().first().id, 3);
}

// A request the trade engine refuses (a unit reconnecting) leaves the order
// waiting; the next check sends it again.
TEST_F(LocalTimeCondOrderManagerTest, RefusedRequestLeavesTheOrderWaiting)
{
    insertAnswer = -3;
    add(order("rb2405", "09:05:00"));
    tick("2024-01-03T09:05:00");
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(rows(), QStringList{"1|0|1"});
    EXPECT_TRUE(stateChanges().isEmpty());

    insertAnswer = 0;
    tick("2024-01-03T09:05:15");
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_EQ(rows(), QStringList{"1|1|1"});
    EXPECT_EQ(stateChanges(), QStringList{"1:1"});
}

// An order the broker refuses after the trade engine took it waits again and
// is sent at the next check; one the broker took stays triggered.
TEST_F(LocalTimeCondOrderManagerTest, BrokerRefusalReturnsTheOrderToWaiting)
{
    UserTextCapture user;
    add(order("rb2405", "09:05:00"));
    tick("2024-01-03T09:05:00");
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(stateChanges(), QStringList{"1:1"});
    LOCOrderModel refused = reported(sent()[0]);
    refused.status = LOCTradeOrderStatusType_Error;
    emit engine.signalLOCTraderOrderError("1", LOCRtnErrOrderType_RspOrderInsert, 15,
                                          QStringLiteral("报单价格不合法"), refused);
    sync();
    EXPECT_EQ(rows(), QStringList{"1|0|1"});
    EXPECT_EQ(stateChanges(), (QStringList{"1:1", "1:0"}));
    EXPECT_EQ(user.notices(QStringLiteral("时间条件单报单被拒绝，条件单恢复为等待：ID:1 合约：rb2405 原因：报单价格不合法"), 1), 1);

    tick("2024-01-03T09:05:15");
    ASSERT_EQ(sent().size(), 2u);
    brokerTakes(sent()[1]);
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, firingRef from LocalTimeCond")), QStringList{"1|0"});
    tick("2024-01-03T09:05:30");
    EXPECT_EQ(sent().size(), 2u);
}

// Refusals the broker gives after the trade engine took each request count
// in a row: the third pauses the order until the trader starts it.
TEST_F(LocalTimeCondOrderManagerTest, TheThirdRefusalInARowPausesTheOrder)
{
    add(order("rb2405", "09:05:00"));
    const char *checks[] = {"2024-01-03T09:05:00", "2024-01-03T09:05:15", "2024-01-03T09:05:30"};
    for (const char *check : checks) {
        tick(check);
        LOCOrderModel refused = reported(sent().back());
        refused.status = LOCTradeOrderStatusType_Error;
        emit engine.signalLOCTraderOrderError("1", LOCRtnErrOrderType_ErrRtnOrderInsert, 15,
                                              QStringLiteral("报单价格不合法"), refused);
        sync();
    }
    EXPECT_EQ(stateChanges(), (QStringList{"1:1", "1:0", "1:1", "1:0", "1:1", "1:3"}));
    EXPECT_EQ(rows(), QStringList{"1|3|1"});
    tick("2024-01-03T09:05:45");
    EXPECT_EQ(sent().size(), 3u);
}

// The reports of a fired order repeated and out of order (the broker's
// replay after a login, a refusal by both its answer and its return): the
// order settles once, and a refused one is sent again once per check.
TEST_F(LocalTimeCondOrderManagerTest, RepeatedReportsSettleTheFiringOnce)
{
    UserTextCapture user;
    struct Case
    {
        const char *name;
        std::vector<std::pair<LOCTradeOrderStatusType, bool>> returns;
        bool refusedTwice;
        const char *row;
        size_t sentAfterNextCheck;
    };
    const std::vector<Case> cases{
        {"cancelled, not traded, cancelled",
         {{LOCTradeOrderStatusType_Canceled, true},
          {LOCTradeOrderStatusType_NoTrade, false},
          {LOCTradeOrderStatusType_Canceled, true}},
         false, "1|1", 1},
        {"filled, part traded, filled",
         {{LOCTradeOrderStatusType_AllTraded, true},
          {LOCTradeOrderStatusType_PartTraded, true},
          {LOCTradeOrderStatusType_AllTraded, true}},
         false, "1|1", 1},
        {"refused by its answer and by its return", {}, true, "0|1", 2},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        inserts.clear();
        add(order("rb2405", "09:05:00"));
        tick("2024-01-03T09:05:00");
        ASSERT_EQ(sent().size(), 1u);
        const LOCOrderModel firing = reported(sent()[0]);
        for (const auto &[status, numbered] : c.returns) {
            LOCOrderModel order = firing;
            order.status = status;
            if (numbered)
                order.orderSysId = QStringLiteral("  %1").arg(firing.orderRef);
            emit engine.signalLOCTraderOrderUpdate("1", order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        }
        if (c.refusedTwice) {
            LOCOrderModel refused = firing;
            refused.status = LOCTradeOrderStatusType_Error;
            for (const LOCRtnErrOrderType type : {LOCRtnErrOrderType_RspOrderInsert, LOCRtnErrOrderType_ErrRtnOrderInsert})
                emit engine.signalLOCTraderOrderError("1", type, 15, QStringLiteral("报单价格不合法"), refused);
        }
        sync();
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, ISVALID from LocalTimeCond where id = %1").arg(id)),
                  QStringList{c.row});
        const QStringList expectedStates = c.refusedTwice
                                               ? QStringList{QStringLiteral("%1:1").arg(id), QStringLiteral("%1:0").arg(id)}
                                               : QStringList{QStringLiteral("%1:1").arg(id)};
        EXPECT_EQ(stateChanges().filter(QRegularExpression(QStringLiteral("^%1:").arg(id))), expectedStates);
        tick("2024-01-03T09:05:15");
        EXPECT_EQ(sent().size(), c.sentAfterNextCheck);
        // Settle what the next check sent, so the next case starts clean.
        if (sent().size() > 1)
            brokerTakes(sent().back());
        setNow("2024-01-03T09:00:00");
    }
    // Each refusal said once: nothing more by the time a later record shows.
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：之后"));
    ASSERT_EQ(user.shown(QStringLiteral("测试：之后"), 1), 1);
    EXPECT_EQ(user.shown(QStringLiteral("时间条件单报单被拒绝")), 1);
}

// An exit while the request is on its way: the next start holds the order
// back until a login lists the account's orders, and sends it again only
// when the broker never got it.
TEST_F(LocalTimeCondOrderManagerTest, ExitDuringAFiringIsSettledAtTheNextStart)
{
    for (const bool brokerHasIt : {true, false}) {
        SCOPED_TRACE(brokerHasIt ? "the broker has it" : "it never reached the broker");
        insertAnswer = noAnswer;
        add(order("rb2405", "09:05:00"));
        tick("2024-01-03T09:05:00");
        ASSERT_EQ(sent().size(), 1u);
        const Insert request = sent()[0];
        manager.reset();
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, firingRef from LocalTimeCond")),
                  QStringList{QStringLiteral("1|%1").arg(request.orderRef)});

        insertAnswer = 0;
        startManager();
        EXPECT_EQ(reports->shown().size(), 1);
        tick("2024-01-03T09:05:15");
        EXPECT_EQ(sent().size(), 1u);
        emit engine.signalLOCTraderOrderInit("1", brokerHasIt ? QList<LOCOrderModel>{reported(request)}
                                                              : QList<LOCOrderModel>{});
        sync();
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, firingRef from LocalTimeCond")),
                  QStringList{brokerHasIt ? "1|0" : "0|0"});
        tick("2024-01-03T09:05:30");
        EXPECT_EQ(sent().size(), brokerHasIt ? 1u : 2u);

        startAfresh();
    }
}

// A firing is dated, and the list that settles it read, by the broker's day
// of the account's login alone: a market server without a day yet or ahead
// of the broker never makes an order that never reached the broker stay
// fired, nor one that may have traded fire twice.
TEST_F(LocalTimeCondOrderManagerTest, FiringAndListAreDatedByTheBrokersDay)
{
    const auto day = [](int which) { return which == 0 ? 0 : 20240102 + which; };
    for (const FiringDayCase &c : firingDayCases()) {
        SCOPED_TRACE(c.name);
        marketDay = day(c.marketDay);
        brokerDay = day(c.brokerDay);
        add(order("rb2405", "09:05:00"));
        tick("2024-01-03T09:05:00");
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sqlite(QStringLiteral("select firingDay from LocalTimeCond")),
                  QStringList{QString::number(day(c.brokerDay))});

        brokerDay = day(c.listDay);
        emit engine.signalLOCTraderOrderInit("1", {});
        sync();
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalTimeCond")),
                  QStringList{c.firesAgain ? "0" : "1"});
        tick("2024-01-03T09:05:15");
        EXPECT_EQ(sent().size(), c.firesAgain ? 2u : 1u);

        guardClockMs += 3600 * 1000;
        startAfresh();
    }
}

// The snapshots of the market-data HTTP API, from the simulated servers: the
// domestic one under its prefix, the overseas one at the root.
class LocalTimeCondOrderManagerMarketTest : public LocalTimeCondOrderManagerTest
{
protected:
    void SetUp() override
    {
        if (!MarketSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(simulator.start()) << simulator.errorText().toStdString();
        redirect = std::make_unique<MarketServerRedirect>(simulator.marketPort(), MarketSimulatorProcess::prefix());
        LocalTimeCondOrderManagerTest::SetUp();
        instruments.setInstruments({instrument("ES2403.CME", "ES", "CME", 0.25)});
        products.setProducts({product("ES", 0.25f)});
        products.setProductTradeStatus(QStringLiteral("ES"), 2);
    }

    void TearDown() override
    {
        LocalTimeCondOrderManagerTest::TearDown();
        redirect.reset();
    }

    bool realSnapshots() const override { return true; }

    QStringList snapshotPaths() const
    {
        QStringList paths;
        for (const QJsonObject &request : simulator.requests()) {
            const QString path = request.value(QStringLiteral("path")).toString();
            if (path.contains(QStringLiteral("snapshot")))
                paths << path;
        }
        return paths;
    }

    MarketSimulatorProcess simulator;
    std::unique_ptr<MarketServerRedirect> redirect;
};

TEST_F(LocalTimeCondOrderManagerMarketTest, EachMarketPricesItsOwnInstruments)
{
    add(order("ES2403.CME", "09:10:00", '3'));
    add(order("rb2405", "09:10:00", '3'));
    tick("2024-01-03T09:10:00");
    EXPECT_EQ(snapshotPaths(), (QStringList{"/instrument/snapshot", "/vktquote2/instrument/snapshot"}));
    EXPECT_EQ(sentCount(), 2);
    EXPECT_EQ(rows(), (QStringList{"1|1|1", "2|1|1"}));
}

TEST_F(LocalTimeCondOrderManagerMarketTest, FailingServersLeaveTheOrderWorking)
{
    ASSERT_TRUE(simulator.control({{"status", 500}}));
    add(order("rb2405", "09:10:00", '3'));
    tick("2024-01-03T09:10:00");
    EXPECT_EQ(snapshotPaths(), (QStringList{"/vktquote2/instrument/snapshot", "/vktquote2/instrument/backupsnapshot"}));
    EXPECT_EQ(sentCount(), 0);
    ASSERT_TRUE(simulator.control({{"status", 0}}));
    tick("2024-01-03T09:10:15");
    EXPECT_EQ(sentCount(), 1);
    EXPECT_EQ(rows(), QStringList{"1|1|1"});
}

