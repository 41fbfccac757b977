#include "RollOverBrokerFixture.h"

using LocalPositionStrategyBrokerTest = RollOverBrokerFixture;

TEST_F(LocalPositionStrategyBrokerTest, LivePositionRollsIntoTheNextContract)
{
    loginDemo();
    startEngine();
    PositionStrategyModel model = demoRollOver(3, 2);
    emit engine->signalAddPositionStrategy(model);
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
    emit engine->signalAddPositionStrategy(model);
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
    emit engine->signalAddPositionStrategy(model);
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
