#include "CondOrderBrokerFixture.h"

#include "support/UserTextCapture.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the front does with the account's resting close before the stop
// cancels it.
enum class AtTheFront { Nothing, FillAtTheCancel, Unlist, Forget };

struct CancelDoor
{
    std::string name;
    AtTheFront atTheFront;
    // The stop goes out; otherwise it is held, paused.
    bool sent;
    // The long lots left at the front.
    int lotsAfter;
};

void PrintTo(const CancelDoor &door, std::ostream *out)
{
    *out << door.name;
}

} // namespace

// A stop that cancels the account's working closes of its side before it
// goes: a close of 1 of the three long lots rests at the front, and the stop
// of 2 lots fires. It goes once the broker's word says the close left the
// market (its cancel confirmed, or the close filled as the cancel came). A
// cancel answered "order not found", for a list that lacks the close, is
// only the client's inference: the close may still work, and the stop sent
// beside it could close lots twice. The stop is held, paused, its row and
// the log view saying why, and nothing is sent.
class PriceCondCancelFirstBrokerTest : public CondOrderBrokerFixture, public ::testing::WithParamInterface<CancelDoor>
{
protected:
    struct States
    {
        std::mutex mutex;
        QList<QPair<LocalCondOrderState, QString>> states;
    };
};

TEST_P(PriceCondCancelFirstBrokerTest, AStopGoesOnlyOnceTheBrokerSaysTheCloseLeftTheMarket)
{
    const CancelDoor door = GetParam();
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();
    UserTextCapture user;
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);

    // A close at the upper limit rests.
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Sell,
                            LOCTradeOffsetType_Close, now.upperLimitPrice, 1, 901, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    LOCOrderModel resting;
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> closes = ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 1);
        if (closes.isEmpty() || closes.first().orderSysId.isEmpty())
            return false;
        resting = closes.first();
        return isWorking(resting.status);
    }, kLimitMs));
    const QString sysId = resting.orderSysId.trimmed();
    switch (door.atTheFront) {
    case AtTheFront::Nothing:
        break;
    case AtTheFront::FillAtTheCancel:
        ASSERT_TRUE(sim.brokerControl(QStringLiteral("fill-at-cancel on")).startsWith(QLatin1String("OK")));
        break;
    case AtTheFront::Unlist:
        ASSERT_TRUE(sim.brokerControl(QStringLiteral("unlist %1 on").arg(sysId)).startsWith(QLatin1String("OK")));
        break;
    case AtTheFront::Forget:
        ASSERT_TRUE(sim.brokerControl(QStringLiteral("forget %1").arg(sysId)).startsWith(QLatin1String("OK")));
        break;
    }

    const auto states = std::make_shared<States>();
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, engine.get(),
                     [states](int, LocalCondOrderState state, QString memo) {
                         std::lock_guard<std::mutex> lock(states->mutex);
                         states->states.append({state, memo});
                     },
                     Qt::DirectConnection);
    const auto reached = [states](LocalCondOrderState wanted) {
        std::lock_guard<std::mutex> lock(states->mutex);
        for (const auto &state : states->states) {
            if (state.first == wanted)
                return true;
        }
        return false;
    };
    LocalPriceCondOrderModel stop = stopOfTheLongLots(now);
    stop.orderCount = 2;
    stop.needCancelOrder = true;
    const int inserts = sim.received(QStringLiteral("ReqOrderInsert")).size();
    emit engine->signalAddLocalPriceCondOrderModel(stop);
    ASSERT_TRUE(waitFor([&] { return !sim.received(QStringLiteral("ReqOrderAction")).isEmpty(); }, kLimitMs));

    const QString held = QStringLiteral("触发时撤销同方向委托（订单号：%1）未获柜台确认").arg(resting.orderKey);
    if (door.sent) {
        ASSERT_TRUE(waitFor([&] { return reached(LocalCondOrderState_Triggered); }, kLimitMs));
        ASSERT_TRUE(waitFor([&] { return filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 2); }, kLimitMs));
        EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), inserts + 1);
        EXPECT_EQ(user.shown(held), 0);
    } else {
        ASSERT_TRUE(waitFor([&] { return reached(LocalCondOrderState_Paused); }, kLimitMs));
        EXPECT_EQ(user.shown(held, 1), 1);
        {
            std::lock_guard<std::mutex> lock(states->mutex);
            EXPECT_TRUE(states->states.last().second.contains(QStringLiteral("原委托可能仍在市场中")));
        }
        // The pause is told as the engine stores it, on the engine's thread.
        EXPECT_TRUE(waitFor(
            [&] { return sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond")) == QStringLiteral("3"); },
            kLimitMs))
            << sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond")).toStdString();
        EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), inserts);
        EXPECT_FALSE(reached(LocalCondOrderState_Triggered));
    }
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == door.lotsAfter; }, kLimitMs)) << heldLots("rb2405");
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("fill-at-cancel off")).startsWith(QLatin1String("OK")));
    stopAccount();
}

INSTANTIATE_TEST_SUITE_P(
    Doors, PriceCondCancelFirstBrokerTest,
    ::testing::Values(CancelDoor{"TheFrontConfirmsTheCancel", AtTheFront::Nothing, true, 1},
                      CancelDoor{"TheFrontFillsTheCloseAtTheCancel", AtTheFront::FillAtTheCancel, true, 0},
                      CancelDoor{"TheFrontsListLostTheClose", AtTheFront::Unlist, false, 3},
                      CancelDoor{"TheFrontDroppedTheClose", AtTheFront::Forget, false, 3}),
    [](const ::testing::TestParamInfo<CancelDoor> &info) { return info.param.name; });
