#include "RollOverBrokerFixture.h"

#include "support/UserTextCapture.h"
#include "localCondOrder/manager/RollOverAdding.h"

class LocalPositionStrategyBrokerTest : public RollOverBrokerFixture
{
protected:
    // A close of the demo account's 3 lots goes to the front, which takes
    // no order and says nothing; the link drops, and whileDown runs before
    // the next login (the front lets orders in again first). Returns the
    // roll-over's id.
    int closeUnansweredAcrossALogin(const std::function<void()> &whileDown)
    {
        loginDemo();
        startEngine();
        EXPECT_TRUE(front.control(QStringLiteral("silence ReqOrderInsert on")).startsWith("OK"));
        PositionStrategyModel model = demoRollOver(3, 3);
        model = addedRollOver(*engine, model);
        EXPECT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
        quoteBoth();
        EXPECT_TRUE(waitFor([&] { return front.received(QStringLiteral("ReqOrderInsert")).size() == 1; }));
        EXPECT_TRUE(waitFor([&] { return rollOver(model.id).orders.size() == 1; }));
        reconnectAfter([&] {
            EXPECT_TRUE(front.control(QStringLiteral("silence ReqOrderInsert off")).startsWith("OK"));
            whileDown();
        });
        return model.id;
    }
};

// The next login of the same trading day lists every order the front took:
// the close it lacks never got there and is sent again.
TEST_F(LocalPositionStrategyBrokerTest, UnansweredCloseIsSentAgainAfterALoginOfTheSameDay)
{
    const int id = closeUnansweredAcrossALogin([] {});
    ASSERT_TRUE(waitFor([&] { return rollOver(id).state == PositionStrategyState_Completed; }, 20000))
        << rollOver(id).memo.toStdString();
    EXPECT_EQ(requestedLots("rb2405", "4"), 6);
    EXPECT_EQ(heldAtFront("rb2405"), 0);
    EXPECT_EQ(heldAtFront("rb2409"), 3);
}

// The next login comes on the next trading day: its list says nothing of
// the day before, when the close may have traded. The roll-over does not
// send it again; it pauses, and its row and the log view tell the trader to
// look at the account.
TEST_F(LocalPositionStrategyBrokerTest, UnansweredCloseIsNotSentAgainOnTheNextTradingDay)
{
    UserTextCapture user;
    QString nextDay;
    const int id = closeUnansweredAcrossALogin([&] {
        const QString answer = front.control(QStringLiteral("next-day"));
        EXPECT_TRUE(answer.startsWith("OK")) << answer.toStdString();
        nextDay = answer.mid(2).trimmed();
    });
    ASSERT_TRUE(waitFor([&] { return rollOver(id).state == PositionStrategyState_Paused; }, 20000))
        << rollOver(id).memo.toStdString();
    EXPECT_EQ(view().tradingAccount.tradingDay, nextDay);
    const QString memo = rollOver(id).memo;
    EXPECT_TRUE(memo.contains(QStringLiteral("结果无法确认"))) << memo.toStdString();
    EXPECT_EQ(user.shown(memo, 1), 1);
    // Once an order of the user's own is back, the roll-over has seen all
    // the login brought: it sent nothing more.
    ASSERT_NO_FATAL_FAILURE(waitForWhatTheFrontSent(777));
    EXPECT_EQ(requestedLots("rb2405", "4"), 3);
    EXPECT_EQ(requestedLots("rb2409", "0"), 1);
    EXPECT_EQ(heldAtFront("rb2405"), 3);
    EXPECT_EQ(rollOver(id).state, PositionStrategyState_Paused);
}

TEST_F(LocalPositionStrategyBrokerTest, LivePositionRollsIntoTheNextContract)
{
    loginDemo();
    startEngine();
    PositionStrategyModel model = demoRollOver(3, 2);
    model = addedRollOver(*engine, model);
    ASSERT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
    quoteBoth();

    ASSERT_TRUE(waitFor([&] { return rollOver(model.id).state == PositionStrategyState_Completed; }, 20000))
        << rollOver(model.id).memo.toStdString();
    EXPECT_EQ(heldAtFront("rb2405"), 0);
    EXPECT_EQ(heldAtFront("rb2409"), 3);
    const PositionStrategyModel done = rollOver(model.id);
    EXPECT_EQ(done.doneVolume, 3);
    EXPECT_DOUBLE_EQ(done.averagePrice, 3900.0 - 3950.0);
    for (const QJsonObject &request : front.received(QStringLiteral("ReqOrderInsert"))) {
        const QJsonObject record = request.value(QStringLiteral("record")).toObject();
        const QString offset = record.value(QStringLiteral("CombOffsetFlag")).toString();
        EXPECT_TRUE(offset == "0" || offset == "4") << offset.toStdString();
    }
}

TEST_F(LocalPositionStrategyBrokerTest, CloseFilledWhileTheLinkIsDownIsOpenedAfterTheNextLogin)
{
    loginDemo();
    // Below the roll-over's price the close rests.
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3800")).startsWith("OK"));
    startEngine();
    PositionStrategyModel model = demoRollOver(3, 3);
    model = addedRollOver(*engine, model);
    ASSERT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
    quoteBoth();
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> orders = rollOver(model.id).orders.values();
        return orders.size() == 1 && !orders.first().orderSysId.isEmpty();
    }));

    ASSERT_NO_FATAL_FAILURE(reconnectAfter([&] {
        ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3950")).startsWith("OK"));
        ASSERT_EQ(heldAtFront("rb2405"), 0);
    }));

    ASSERT_TRUE(waitFor([&] { return rollOver(model.id).state == PositionStrategyState_Completed; }, 20000))
        << rollOver(model.id).memo.toStdString();
    EXPECT_EQ(rollOver(model.id).doneVolume, 3);
    EXPECT_EQ(heldAtFront("rb2405"), 0);
    EXPECT_EQ(heldAtFront("rb2409"), 3);
    EXPECT_EQ(requestedLots("rb2405", "4"), 3);
    EXPECT_EQ(requestedLots("rb2409", "0"), 3);
}

TEST_F(LocalPositionStrategyBrokerTest, ShfeSlicesWithoutIntervalCloseTodayOnlyWhatIsHeldToday)
{
    loginDemo();
    // One lot opened today beside the three from earlier days.
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                            LOCTradeOffsetType_Open, 3950, 1, 7, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] {
        for (const LOCInvestorPositionModel &position : view().positions) {
            if (position.instrumentId == "rb2405" && position.todayVolume == 1)
                return true;
        }
        return false;
    }));
    startEngine();
    PositionStrategyModel model = demoRollOver(4, 2);
    model.closeTodayFirst = true;
    model = addedRollOver(*engine, model);
    ASSERT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
    quoteBoth();

    ASSERT_TRUE(waitFor([&] { return rollOver(model.id).state == PositionStrategyState_Completed; }, 20000))
        << rollOver(model.id).memo.toStdString();
    EXPECT_EQ(requestedLots("rb2405", "3"), 1);
    EXPECT_EQ(requestedLots("rb2405", "4"), 3);
    EXPECT_EQ(heldAtFront("rb2405"), 0);
    EXPECT_EQ(heldAtFront("rb2409"), 4);
    EXPECT_TRUE(rollOver(model.id).memo.isEmpty()) << rollOver(model.id).memo.toStdString();
}

// The first close slice of a roll-over of 3 lots traded 1 of its 2 lots and
// was cancelled (the basis went out of reach), its lot opened; then the link
// drops and the next login's replay of the whole day comes only after the
// login's lists, bringing the close's older returns again (cancelled, then
// not traded, part traded, cancelled). The roll-over sends nothing for them:
// after the login it sends only the close of the 2 lots left and their open,
// and ends holding what it was asked for.
TEST_F(LocalPositionStrategyBrokerTest, DayReplayedAfterTheListsSendsNothingMore)
{
    loginDemo();
    // Below the close's limit it rests.
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3800")).startsWith("OK"));
    startEngine();
    PositionStrategyModel model = demoRollOverByBasis(3, 2);
    model = addedRollOver(*engine, model);
    ASSERT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
    quoteBoth();
    QString closeId;
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> orders = rollOver(model.id).orders.values();
        if (orders.size() == 1)
            closeId = orders.first().orderSysId.trimmed();
        return !closeId.isEmpty();
    }));

    // One lot trades; the basis leaves the entrusted one and the close is
    // cancelled; its lot is opened.
    ASSERT_TRUE(front.control(QStringLiteral("fill %1 1").arg(closeId)).startsWith("OK"));
    push("rb2405", 3890, 3890, 3891);
    ASSERT_TRUE(waitFor([&] { return rollOver(model.id).doneVolume == 1; }, 15000))
        << rollOver(model.id).memo.toStdString();
    EXPECT_EQ(heldAtFront("rb2405"), 2);
    EXPECT_EQ(heldAtFront("rb2409"), 1);
    const int sentBefore = front.received(QStringLiteral("ReqOrderInsert")).size();
    EXPECT_EQ(sentBefore, 2);

    ASSERT_NO_FATAL_FAILURE(reconnectWithLateReplay());
    // Once an order of the user's own is back, the roll-over has seen every
    // replayed return.
    ASSERT_NO_FATAL_FAILURE(waitForWhatTheFrontSent(777));
    EXPECT_EQ(front.received(QStringLiteral("ReqOrderInsert")).size(), sentBefore + 1);
    const PositionStrategyModel replayed = rollOver(model.id);
    EXPECT_EQ(replayed.doneVolume, 1);
    EXPECT_EQ(replayed.workingCloseVolume, 1);
    EXPECT_EQ(replayed.state, PositionStrategyState_Running) << replayed.memo.toStdString();

    // The rest rolls once the basis is back.
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
    push("rb2405", 3900, 3900, 3901);
    ASSERT_TRUE(waitFor([&] { return rollOver(model.id).state == PositionStrategyState_Completed; }, 20000))
        << rollOver(model.id).memo.toStdString();
    EXPECT_EQ(heldAtFront("rb2405"), 0);
    EXPECT_EQ(heldAtFront("rb2409"), 3);
    EXPECT_EQ(frontInserts().mid(sentBefore + 1), (QStringList{"rb2405 1 4 2 3900", "rb2409 0 0 2 3952"}));
    for (const LOCOrderModel &order : view().orders)
        EXPECT_NE(order.status, LOCTradeOrderStatusType_Error) << order.statusMessage.toStdString();
}
