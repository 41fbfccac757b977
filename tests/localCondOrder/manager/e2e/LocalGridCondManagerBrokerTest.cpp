#include "GridBrokerFixture.h"

#include "localctp/localunit/OtherTerminal.h"

#include <QJsonObject>

// A running grid at the simulated broker front: the user's buy of rb2405 is
// filled and the grid's counter-order reaches the front.
class LocalGridCondManagerBrokerTest : public GridBrokerFixture
{
protected:
    void TearDown() override
    {
        other.reset();
        GridBrokerFixture::TearDown();
    }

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

    // With the grid running, the user's buy of 2 rb2405 at 3950 is filled
    // at 3900.
    void buyUnderTheGrid()
    {
        loginDemo();
        startGrid(QStringLiteral("rb2405"));
        ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
        buy(3950, 2, 5);
        ASSERT_TRUE(waitFor([&] { return inserts().size() == 1; }));
        front.control(QStringLiteral("match"));
    }

    // The account's order with that key, as this terminal's trader data
    // lists it.
    LOCOrderModel listed(const QString &orderKey) const
    {
        for (const LOCOrderModel &order : view().orders) {
            if (order.orderKey == orderKey)
                return order;
        }
        return LOCOrderModel();
    }

    std::unique_ptr<OtherTerminal> other = std::make_unique<OtherTerminal>();
};

TEST_F(LocalGridCondManagerBrokerTest, FillIsAnsweredAtTheFront)
{
    ASSERT_NO_FATAL_FAILURE(buyUnderTheGrid());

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

// Another terminal of the account numbers its orders too. Its order with the
// reference of the grid's resting counter-order is none of the grid's chain
// of one: its fill is answered as a fill of its own, and the counter-order's
// own fill ends the chain.
TEST_F(LocalGridCondManagerBrokerTest, AnotherTerminalsOrderWithTheCountersReferenceIsNotInTheChain)
{
    ASSERT_NO_FATAL_FAILURE(buyUnderTheGrid());
    // The counter-order, a sell 5 ticks above the fill, rests.
    LOCOrderModel counter;
    ASSERT_TRUE(waitFor([&] {
        for (const LOCOrderModel &order : view().orders) {
            if (order.orderRef != 5 && !order.orderSysId.isEmpty())
                counter = order;
        }
        return !counter.orderSysId.isEmpty();
    }, 15000));

    ASSERT_NO_FATAL_FAILURE(other->logIn(account));
    ASSERT_NE(other->unit->session().sessionId(), manager->findUnit(QStringLiteral("1"))->session().sessionId());
    // Below the price it rests, until the front fills it at its limit.
    const QString theirs = other->buy(QStringLiteral("rb2405"), 3800, 1, counter.orderRef);
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_NE(theirs, counter.orderKey);
    ASSERT_TRUE(waitFor([&] { return !listed(theirs).orderSysId.isEmpty(); }));
    ASSERT_TRUE(front.control(QString("fill %1 1").arg(listed(theirs).orderSysId)).startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return inserts().size() == 4; }, 15000));
    const QJsonObject answer = inserts().at(3);
    EXPECT_EQ(answer.value(QStringLiteral("Direction")).toString(), QStringLiteral("1"));
    EXPECT_EQ(answer.value(QStringLiteral("VolumeTotalOriginal")).toInt(), 1);
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("LimitPrice")).toDouble(), 3805.0);

    ASSERT_TRUE(front.control(QString("fill %1 2").arg(counter.orderSysId)).startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return listed(counter.orderKey).volumeTraded == 2; }, 15000));
    ASSERT_NO_FATAL_FAILURE(waitForWhatTheFrontSent(90));
    EXPECT_EQ(inserts().size(), 5);
}

// The front refuses the grid's counter-order for want of funds: the grid
// answers fills, not refusals, so nothing is sent again (a price or time
// order would be, and pauses instead). An order sent after the refusal
// reaches the front behind anything the grid would have sent for it.
TEST_F(LocalGridCondManagerBrokerTest, ACounterOrderRefusedForFundsIsNotSentAgain)
{
    loginDemo();
    startGrid(QStringLiteral("rb2405"));
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
    buy(3950, 2, 5);
    ASSERT_TRUE(waitFor([&] { return inserts().size() == 1; }));
    ASSERT_TRUE(front.control(QStringLiteral("reject-order 31 CTP:资金不足")).startsWith("OK"));
    front.control(QStringLiteral("match"));
    ASSERT_TRUE(waitFor([&] {
        for (const LOCOrderModel &order : view().orders) {
            if (order.orderRef != 5 && order.status == LOCTradeOrderStatusType_Error)
                return true;
        }
        return false;
    }, 15000));

    buy(3000, 1, 9);
    ASSERT_TRUE(waitFor([&] {
        const QList<QJsonObject> sent = inserts();
        return !sent.isEmpty() && sent.constLast().value(QStringLiteral("LimitPrice")).toDouble() == 3000.0;
    }, 15000));
    EXPECT_EQ(inserts().size(), 3);
}
