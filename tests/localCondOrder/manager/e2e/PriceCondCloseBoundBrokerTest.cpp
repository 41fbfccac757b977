#include "CondOrderBrokerFixture.h"

#include "support/LogCapture.h"
#include "support/ThreadCall.h"
#include "support/UserTextCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <memory>

// A closing price-conditional order never asks the simulated front for more
// lots than the demo account can close when it fires: the front refuses a
// close larger than the position whole, and the lots held would go
// unprotected.
class PriceCondCloseBoundBrokerTest : public CondOrderBrokerFixture
{
protected:
    // The trade engine's insertion, each request's lots noted.
    LocalPriceCondOrderManager::OrderInsert notedInsert()
    {
        LOCTradeProcessManager *trading = manager.get();
        return [trading, sent = sentLots](const QString &tradeId, const QString &instrumentId,
                                          LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                          int volume, int orderRef, LOCTradeOrderPriceType priceType,
                                          LOCTradeHedgeType hedge, LOCTradeCommandCallback callback) {
            sent->fetch_add(volume);
            trading->reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, orderRef, priceType,
                                    hedge, std::move(callback));
        };
    }

    // Adds the stop; its id.
    int add(const LocalPriceCondOrderModel &stop)
    {
        std::atomic<int> added{0};
        const QMetaObject::Connection connection =
            QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, engine.get(),
                             [&added](LocalPriceCondOrderModel order) { added = order.id; }, Qt::DirectConnection);
        emit engine->signalAddLocalPriceCondOrderModel(stop);
        EXPECT_TRUE(waitFor([&] { return added.load() != 0; }, kLimitMs));
        QObject::disconnect(connection);
        return added.load();
    }

    QString row(int id) const
    {
        return sqlite(QStringLiteral("select CONDORDERSTATE, ORDERCOUNT from LocalPriceCond where id = %1").arg(id));
    }

    std::shared_ptr<std::atomic<int>> sentLots = std::make_shared<std::atomic<int>>(0);
};

// A stop entered for four lots fires on an account that holds three: it
// sends three, which the front fills, says so, and its row holds the three
// that left.
TEST_F(PriceCondCloseBoundBrokerTest, AStopLargerThanThePositionSendsTheLotsHeld)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    UserTextCapture user;
    startEngine(notedInsert());
    engine->startPriceCondOrderThread();
    LocalPriceCondOrderModel stop = stopOfTheLongLots(market->getInstrumentQuoteSnapshot("rb2405"));
    stop.orderCount = 4;
    const int id = add(stop);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(waitFor([&] { return row(id) == "1|3"; }, kLimitMs)) << qPrintable(row(id));
    EXPECT_EQ(sentLots->load(), 3);
    EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).size(), 1);
    EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 平仓4手，触发时账户可平仓位只有3手：只报出3手").arg(id),
                           1),
              1);
    stopAccount();
}

// The account's lots are all taken by a close resting at the front: a stop
// whose condition holds then sends nothing, keeps working and says why once
// in the log view and the program log, however many quotes meet its
// condition, and is never
// put to the account's checks meanwhile (the duplicate guard, set to a
// minute here, would count each try and refuse the stop as its own repeat
// later); once the resting close is cancelled, the next quote sends the
// stop's lot.
TEST_F(PriceCondCloseBoundBrokerTest, AStopWithNothingLeftToCloseWaitsUntilLotsAreFree)
{
    risk.closeRepeatInterval = 60000;
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    UserTextCapture user;
    LogCapture log;
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    // A sale at the upper limit rests until the front trades there.
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Sell,
                            LOCTradeOffsetType_Close, now.upperLimitPrice, 3, 90003, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> resting = ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3);
        return resting.size() == 1 && !resting.first().orderSysId.isEmpty();
    }, kLimitMs));
    startEngine(notedInsert());
    engine->startPriceCondOrderThread();
    LocalPriceCondOrderModel stop = stopOfTheLongLots(now);
    stop.orderCount = 1;
    stop.sumCond = 1;
    const int id = add(stop);
    const QString told = QStringLiteral("价格条件单ID:%1 合约：rb2405 触发时账户已无可平仓位").arg(id);
    ASSERT_TRUE(waitFor([&] { return user.shown(told) == 1; }, kLimitMs));
    // Quotes keep meeting its condition.
    for (int i = 0; i < 8; ++i) {
        const InstrumentQuoteModel quote = market->getInstrumentQuoteSnapshot("rb2405");
        engine->onSimpleQuotePushed(quote);
        ThreadCall::run(engine.get(), [] {});
    }
    EXPECT_EQ(sentLots->load(), 0);
    EXPECT_EQ(user.shown(told), 1);
    EXPECT_EQ(log.count(told), 1);
    EXPECT_EQ(row(id), "0|1");

    const LOCOrderModel resting = ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).first();
    manager->reqOrderAction(QStringLiteral("1"), resting.orderKey, {});
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 2; }, kLimitMs));
    EXPECT_TRUE(waitFor([&] { return row(id) == "1|1"; }, kLimitMs)) << qPrintable(row(id));
    EXPECT_EQ(sentLots->load(), 1);
    stopAccount();
}

// Two stops of the account's three long lots (3 and 2 lots) fire on one
// quote: the first sends its 3, and the second, counting that close on its
// way, finds nothing left and sends nothing, says why, and keeps working.
// The front is never asked for more lots than it holds: it would refuse the
// second ("CTP:平昨仓位不足") with the lots frozen by the first.
TEST_F(PriceCondCloseBoundBrokerTest, TwoStopsFiringOnOneQuoteNeverAskForMoreThanIsHeld)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    UserTextCapture user;
    evaluating = false;
    startEngine(notedInsert());
    engine->startPriceCondOrderThread();
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    LocalPriceCondOrderModel first = stopOfTheLongLots(now);
    first.sumCond = 1;
    LocalPriceCondOrderModel second = first;
    second.orderCount = 2;
    add(first);
    const int secondId = add(second);
    evaluating = true;

    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    const QString told = QStringLiteral("价格条件单ID:%1 合约：rb2405 触发时账户已无可平仓位").arg(secondId);
    EXPECT_EQ(user.shown(told, 1), 1);
    EXPECT_EQ(sentLots->load(), 3);
    int asked = 0;
    for (const QJsonObject &request : sim.received(QStringLiteral("ReqOrderInsert")))
        asked += request.value(QStringLiteral("record")).toObject().value(QStringLiteral("VolumeTotalOriginal")).toInt();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(row(secondId), "0|2");
    stopAccount();
}

// At SHFE a plain close ("平仓") of 5 lots, the account holding 3 older
// lots and 2 bought today: it closes both pools, the older lots with its
// close and today's with close-today, and says how; its row holds the lots
// that left. When the front refuses one of the two, the other still closes
// its lots: the stop counts as fired with those, and the trader is told
// which lots it left open.
TEST_F(PriceCondCloseBoundBrokerTest, APlainCloseClosesTheOlderLotsAndTodays)
{
    const QString split = QStringLiteral("平仓5手，昨仓可平只有3手，其余2手在今仓：分为平仓3手、平今2手报出");
    const struct
    {
        const char *name;
        // A control of the front before the stop fires.
        const char *control;
        int closed;
        QString told;
    } cases[] = {
        // First: the older lots it leaves open are the next case's.
        {"the older lots' close refused", "reject-order 15 报单字段有误", 2,
         QStringLiteral("平仓3手报单被拒绝（报单字段有误），该部分未能平仓；另2手已报出，条件单按已触发处理，请核对持仓")},
        {"both taken", nullptr, 5, split},
    };
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    int orderRef = 60;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                                LOCTradeOffsetType_Open, now.upperLimitPrice, 2, ++orderRef,
                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
        ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 5 && earlierDaysLots("rb2405") == 3; }, kLimitMs));
        if (c.control) {
            ASSERT_TRUE(sim.brokerControl(QString::fromUtf8(c.control)).startsWith(QLatin1String("OK")));
        }
        UserTextCapture user;
        const int sentBefore = sim.received(QStringLiteral("ReqOrderInsert")).size();
        startEngine(notedInsert());
        engine->startPriceCondOrderThread();
        LocalPriceCondOrderModel stop = stopOfTheLongLots(now);
        stop.orderCount = 5;
        stop.sumCond = 1;
        const int id = add(stop);
        ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 5 - c.closed; }, kLimitMs));
        EXPECT_TRUE(waitFor([&] { return row(id) == QStringLiteral("1|%1").arg(c.closed); }, kLimitMs))
            << qPrintable(row(id));
        const QString named = QStringLiteral("价格条件单ID:%1 合约：rb2405 ").arg(id);
        EXPECT_EQ(user.shown(named + split, 1), 1);
        EXPECT_EQ(user.shown(named + c.told, 1), 1);
        QStringList sent;
        for (const QJsonObject &request : sim.received(QStringLiteral("ReqOrderInsert")).mid(sentBefore)) {
            const QJsonObject r = request.value(QStringLiteral("record")).toObject();
            sent << r.value(QStringLiteral("CombOffsetFlag")).toString() + " "
                        + QString::number(r.value(QStringLiteral("VolumeTotalOriginal")).toInt());
        }
        EXPECT_EQ(sent, (QStringList{"1 3", "3 2"}));
        EXPECT_EQ(user.shown(QStringLiteral("只报出")), 0);
        engine.reset();
    }
    stopAccount();
}

// The trader's close of 2 of the 3 lots fills and its order return says so,
// but the front keeps the fill's return back (a broker whose trade returns
// lag): the close is counted against the lots before its fill is in the
// book, so the stop of the 3 lots sends the 1 lot the front still holds,
// which it takes; nothing is refused and nothing pauses. Once the returns
// come the book and the front agree: no lot is left.
TEST_F(PriceCondCloseBoundBrokerTest, AStopCountsACloseThatTradedBeforeItsFillCame)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    UserTextCapture user;
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("hold-trades on")).startsWith(QLatin1String("OK")));
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Sell,
                            LOCTradeOffsetType_Close, now.lowerLimitPrice, 2, 90004, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] { return filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 2); }, kLimitMs));
    ASSERT_EQ(heldLots("rb2405"), 3);
    startEngine(notedInsert());
    engine->startPriceCondOrderThread();
    const int id = add(stopOfTheLongLots(now));
    EXPECT_TRUE(waitFor([&] { return row(id) == "1|1"; }, kLimitMs)) << qPrintable(row(id));
    // The firing, its lots cut to the 1 held, is stored before it is sent.
    EXPECT_TRUE(waitFor([&] { return sentLots->load() != 0; }, kLimitMs));
    EXPECT_EQ(sentLots->load(), 1);
    EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 平仓3手，触发时账户可平仓位只有1手：只报出1手").arg(id),
                           1),
              1);
    EXPECT_TRUE(waitFor([&] { return filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 1); }, kLimitMs));
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单报单连续3次被拒绝，条件单已暂停")), 0);

    EXPECT_EQ(sim.brokerControl(QStringLiteral("hold-trades off")), QStringLiteral("OK released 2"));
    EXPECT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs)) << heldLots("rb2405");
    const QJsonObject books =
        QJsonDocument::fromJson(sim.brokerControl(QStringLiteral("books 9999 880001")).mid(3).toUtf8()).object();
    int atFront = 0;
    for (const QJsonValue &position : books.value(QStringLiteral("positions")).toArray()) {
        if (position.toObject().value(QStringLiteral("InstrumentID")).toString() == QLatin1String("rb2405"))
            atFront += position.toObject().value(QStringLiteral("Position")).toInt();
    }
    EXPECT_EQ(atFront, 0);
    EXPECT_EQ(row(id), "1|1");
    stopAccount();
}
