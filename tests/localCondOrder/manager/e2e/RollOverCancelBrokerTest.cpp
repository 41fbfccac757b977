#include "RollOverBrokerFixture.h"

#include "support/UserTextCapture.h"
#include "localCondOrder/manager/RollOverAdding.h"

#include <atomic>
#include <ostream>
#include <string>

namespace {

enum class Leg { Open, Close };

struct CancelDoor
{
    std::string name;
    // The leg whose resting order the roll-over cancels: an open order it
    // chases, or a close it withdraws as the basis leaves.
    Leg leg;
    // Lots of that order the front fills first.
    int filledFirst;
    // The front no longer lists the order: the cancel is answered "order
    // not found", and the order list asked then lacks it.
    bool forgotten;
    // What the front receives after the cancel (instrument, direction,
    // offset, lots, price): the order's lots sent again, or nothing.
    QStringList resent;
};

void PrintTo(const CancelDoor &door, std::ostream *out)
{
    *out << door.name;
}

} // namespace

// A roll-over of the demo account's 3 long rb2405 into rb2409 cancels a
// resting order of one leg at the front: an open order that worked longer
// than the chase time, or a close when the basis left the one asked for. A
// cancel the front confirms sends the order's untraded lots again (chased,
// or closed once the basis is back); an order the front no longer lists is
// ended by the client, which proves nothing left the market: nothing is
// sent again for it, and the roll-over pauses, naming the order and its
// untraded lots on its row and in the log view.
class RollOverCancelBrokerTest : public RollOverBrokerFixture, public ::testing::WithParamInterface<CancelDoor>
{
protected:
    void SetUp() override
    {
        RollOverBrokerFixture::SetUp();
        monotonicMs = [this] { return clockMs.load(); };
    }

    // The order of the leg that rests at the front, once the front numbered
    // it (and filled what the door fills first).
    LOCOrderModel restingOrder(int id, LOCTradeOffsetType offset, int filled)
    {
        LOCOrderModel resting;
        EXPECT_TRUE(waitFor([&] {
            for (const LOCOrderModel &order : rollOver(id).orders) {
                if ((order.offset == LOCTradeOffsetType_Open) == (offset == LOCTradeOffsetType_Open)
                    && !order.orderSysId.trimmed().isEmpty() && order.volumeTraded == filled)
                    resting = order;
            }
            return !resting.orderKey.isEmpty();
        }, 15000)) << rollOver(id).memo.toStdString();
        return resting;
    }

    // Starts the roll-over and returns its order of the door's leg resting
    // at the front, filled and forgotten as the door asks.
    LOCOrderModel rollUntilTheOrderRests(const CancelDoor &door, int *id)
    {
        loginDemo();
        // Below the close's price the close rests; above the open's, the open.
        const char *resting = door.leg == Leg::Open ? "set-price rb2409 4000" : "set-price rb2405 3800";
        EXPECT_TRUE(front.control(QString::fromLatin1(resting)).startsWith("OK"));
        startEngine();
        // A close of 2 of the 3 lots: a roll-over by basis withdraws its
        // working closes only while lots are left to close.
        PositionStrategyModel model = door.leg == Leg::Open ? demoRollOver(3, 3) : demoRollOverByBasis(3, 2);
        model = addedRollOver(*engine, model);
        EXPECT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
        *id = model.id;
        quoteBoth();
        const LOCTradeOffsetType offset = door.leg == Leg::Open ? LOCTradeOffsetType_Open : LOCTradeOffsetType_Close;
        LOCOrderModel order = restingOrder(model.id, offset, 0);
        const QString sysId = order.orderSysId.trimmed();
        if (door.filledFirst > 0) {
            EXPECT_TRUE(front.control(QStringLiteral("fill %1 %2").arg(sysId).arg(door.filledFirst)).startsWith("OK"));
            order = restingOrder(model.id, offset, door.filledFirst);
        }
        if (door.forgotten) {
            EXPECT_TRUE(front.control(QStringLiteral("forget %1").arg(sysId)).startsWith("OK"));
        }
        return order;
    }

    // What makes the roll-over cancel the resting order.
    void cancelIt(const CancelDoor &door)
    {
        if (door.leg == Leg::Open)
            clockMs += RollOverOrders::chaseAfterMs + 1000;
        else
            push("rb2405", 3890, 3890, 3891);
    }

    std::atomic<qint64> clockMs{1000000};
};

TEST_P(RollOverCancelBrokerTest, SendsAgainOnlyWhatTheBrokerSaidLeftTheMarket)
{
    const CancelDoor door = GetParam();
    UserTextCapture user;
    int id = -1;
    const LOCOrderModel order = rollUntilTheOrderRests(door, &id);
    ASSERT_FALSE(HasFailure());
    const int untraded = order.volume - door.filledFirst;
    const int sent = frontInserts().size();
    cancelIt(door);

    if (!door.forgotten) {
        // Chased at once; a close's traded lot is opened at once, and its
        // untraded lots closed again once the basis is back.
        if (door.leg == Leg::Close) {
            ASSERT_TRUE(waitFor([&] { return rollOver(id).workingCloseVolume == door.filledFirst; }, 15000));
            push("rb2405", 3900, 3900, 3901);
        }
        ASSERT_TRUE(waitFor([&] { return frontInserts().size() == sent + door.resent.size(); }, 15000))
            << rollOver(id).memo.toStdString();
        EXPECT_EQ(frontInserts().mid(sent), door.resent);
        EXPECT_EQ(rollOver(id).state, PositionStrategyState_Running) << rollOver(id).memo.toStdString();
        return;
    }
    const QString said = QStringLiteral("移仓单%1的报单%2（未成交%3手）已不在柜台的报单列表中，未见柜台撤单，"
                                        "可能仍在市场中，不再重新报单，移仓已暂停，请检查账户委托和持仓")
                             .arg(id)
                             .arg(order.orderRef)
                             .arg(untraded);
    ASSERT_TRUE(waitFor([&] { return rollOver(id).state == PositionStrategyState_Paused; }, 15000))
        << rollOver(id).memo.toStdString();
    EXPECT_EQ(rollOver(id).memo, said);
    EXPECT_EQ(user.shown(said, 1), 1);
    // The basis back, or the chase time passed again: the paused roll-over
    // sends nothing. Once an order of the user's own is back, every return
    // before it was handled.
    push("rb2405", 3900, 3900, 3901);
    clockMs += RollOverOrders::chaseAfterMs + 1000;
    ASSERT_NO_FATAL_FAILURE(waitForWhatTheFrontSent(777));
    EXPECT_EQ(frontInserts().mid(sent), QStringList{"rb2409 0 0 1 3750"});
    EXPECT_EQ(rollOver(id).doneVolume, door.leg == Leg::Open ? door.filledFirst : 0);
    EXPECT_EQ(rollOver(id).state, PositionStrategyState_Paused);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, RollOverCancelBrokerTest,
    ::testing::Values(
        // Chased two ticks beyond the counter price.
        CancelDoor{"TheFrontConfirmsTheOpensCancel", Leg::Open, 0, false, {"rb2409 0 0 3 3952"}},
        CancelDoor{"TheFrontNoLongerListsTheOpen", Leg::Open, 0, true, {}},
        CancelDoor{"TheFrontNoLongerListsThePartlyFilledOpen", Leg::Open, 1, true, {}},
        CancelDoor{"TheFrontConfirmsTheClosesCancel", Leg::Close, 1, false,
                   {"rb2409 0 0 1 3952", "rb2405 1 4 2 3900"}},
        CancelDoor{"TheFrontNoLongerListsTheClose", Leg::Close, 0, true, {}},
        // Its traded lot is opened only when the trader resumes.
        CancelDoor{"TheFrontNoLongerListsThePartlyFilledClose", Leg::Close, 1, true, {}}),
    [](const ::testing::TestParamInfo<CancelDoor> &info) { return info.param.name; });
