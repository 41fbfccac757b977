#include "RollOverBrokerFixture.h"

using LocalPositionStrategyBrokerTest = RollOverBrokerFixture;

TEST_F(LocalPositionStrategyBrokerTest, LivePositionRollsIntoTheNextContract)
{
    loginDemo();
    startEngine();
    PositionStrategyModel model;
    model.closeTradeId = QStringLiteral("1");
    model.closeAccountName = accounts.first().accountName;
    model.closeInstrumentId = QStringLiteral("rb2405");
    model.openTradeId = QStringLiteral("1");
    model.openAccountName = accounts.first().accountName;
    model.openInstrumentId = QStringLiteral("rb2409");
    model.direction = LOCTradeDirectionType_Buy;
    model.volume = 3;
    model.nearToFar = true;
    model.maxVolumePerOrder = 2;
    model.chaseOverTicks = 2;
    model.maxChaseCount = 3;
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
