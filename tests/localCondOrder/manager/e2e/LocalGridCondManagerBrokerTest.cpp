#include "GridBrokerFixture.h"

#include <QJsonObject>

// A running grid at the simulated broker front: the user's buy of rb2405 is
// filled and the grid's counter-order reaches the front.
class LocalGridCondManagerBrokerTest : public GridBrokerFixture
{
protected:
    void buy(double price, int volume, int orderRef)
    {
        manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                                LOCTradeOffsetType_Open, price, volume, orderRef, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, {});
    }

    QList<QJsonObject> inserts() const
    {
        QList<QJsonObject> records;
        for (const QJsonObject &request : front.received(QStringLiteral("ReqOrderInsert")))
            records.append(request.value(QStringLiteral("record")).toObject());
        return records;
    }
};

TEST_F(LocalGridCondManagerBrokerTest, FillIsAnsweredAtTheFront)
{
    loginDemo();
    startGrid(QStringLiteral("rb2405"));
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
    buy(3950, 2, 5);
    ASSERT_TRUE(waitFor([&] { return inserts().size() == 1; }));
    front.control(QStringLiteral("match"));

    ASSERT_TRUE(waitFor([&] { return inserts().size() == 2; }, 15000));
    const TraderData data = view();
    ASSERT_FALSE(data.trades.isEmpty());
    const LOCTradeModel fill = data.trades.constLast();
    const QJsonObject answer = inserts().at(1);
    EXPECT_EQ(answer.value(QStringLiteral("Direction")).toString(), QStringLiteral("1"));
    EXPECT_EQ(answer.value(QStringLiteral("CombOffsetFlag")).toString(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("LimitPrice")).toDouble(), fill.price + 5.0);
    EXPECT_EQ(answer.value(QStringLiteral("VolumeTotalOriginal")).toInt(), fill.volume);
}

TEST_F(LocalGridCondManagerBrokerTest, FillWhileTheLinkIsDownIsAnsweredOnceAfterTheNextLogin)
{
    loginDemo();
    startGrid(QStringLiteral("rb2405"));
    // Above the buy's limit it rests.
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 4000")).startsWith("OK"));
    buy(3950, 2, 5);
    ASSERT_TRUE(waitFor([&] {
        const TraderData data = view();
        return data.orders.size() == 1 && !data.orders.first().orderSysId.isEmpty();
    }));

    ASSERT_NO_FATAL_FAILURE(reconnectAfter(
        [&] { ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK")); }));
    ASSERT_TRUE(waitFor([&] { return inserts().size() == 2; }, 15000));
    const QJsonObject answer = inserts().at(1);
    EXPECT_EQ(answer.value(QStringLiteral("Direction")).toString(), QStringLiteral("1"));
    EXPECT_EQ(answer.value(QStringLiteral("CombOffsetFlag")).toString(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("LimitPrice")).toDouble(), 3905.0);
    EXPECT_EQ(answer.value(QStringLiteral("VolumeTotalOriginal")).toInt(), 2);

    // The next login lists the fill again. An order sent after it reaches
    // the front behind anything the grid would have sent for it.
    ASSERT_NO_FATAL_FAILURE(reconnectAfter([] {}));
    buy(3000, 1, 9);
    ASSERT_TRUE(waitFor([&] {
        const QList<QJsonObject> sent = inserts();
        return !sent.isEmpty() && sent.constLast().value(QStringLiteral("LimitPrice")).toDouble() == 3000.0;
    }, 15000));
    EXPECT_EQ(inserts().size(), 3);
}
