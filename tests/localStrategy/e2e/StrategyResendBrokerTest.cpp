#include "StrategyBrokerFixture.h"

#include <ostream>
#include <string>

namespace {

// What the front does with the resting child before the strategy chases it.
enum class AtTheFront { Nothing, FillAtTheCancel, Forget, ForgetThenRelogin };

struct ResendDoor
{
    std::string name;
    // Lots of the child of 2 the front fills first.
    int filledFirst;
    AtTheFront atTheFront;
    // Re-sent as a replacement: the strategy runs on.
    bool resent;
    // Otherwise the strategy ends with this status, and this reason when it
    // stopped ("%1" the child's reference, "%2" its untraded lots).
    StrategyStatus status;
    const char *reason;
};

void PrintTo(const ResendDoor &door, std::ostream *out)
{
    *out << door.name;
}

const char *const inferred = "策略委托%1（未成交%2手）已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，"
                             "不再重新报单，停止策略，请核对账户的委托和持仓";
const char *const unlisted =
    "策略委托%1不在账户登录后柜台的报单列表中，其成交无法确认，停止策略，请核对账户的委托和持仓";

} // namespace

// A split-by-time buy of 2 lots in one child, chased every second at the
// counter price, below the front's 4000 so that nothing fills by itself: its
// child rests, the strategy is paused, the front does the door's part, and
// the resumed strategy cancels the child to send its lots again. It sends
// them again only when the broker told the child left the market; a child
// the front no longer lists (its cancel answered "order not found", the
// order list asked then lacks it) is ended by the client, which proves
// nothing: the strategy stops, naming the child and its untraded lots, and
// sends nothing more.
class StrategyResendBrokerTest : public StrategyBrokerFixture, public ::testing::WithParamInterface<ResendDoor>
{
protected:
    void act(AtTheFront what, const LOCOrderModel &child)
    {
        const QString forget = QStringLiteral("forget %1").arg(child.orderSysId.trimmed());
        switch (what) {
        case AtTheFront::Nothing:
            break;
        case AtTheFront::FillAtTheCancel:
            ASSERT_TRUE(front.control("fill-at-cancel on").startsWith("OK"));
            break;
        case AtTheFront::Forget:
            ASSERT_TRUE(front.control(forget).startsWith("OK"));
            break;
        case AtTheFront::ForgetThenRelogin:
            ASSERT_TRUE(front.control(forget).startsWith("OK"));
            reconnectAfter([] {});
            break;
        }
    }
};

TEST_P(StrategyResendBrokerTest, ReSendsOnlyWhatTheBrokerSaidLeftTheMarket)
{
    const ResendDoor door = GetParam();
    LOCOrderModel child;
    pausedWithItsFirstChildResting(QStringLiteral("定时拆单"), QStringLiteral("1;2;对;0;追;50"), &child, 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(child.volume, 2);
    if (door.filledFirst > 0) {
        ASSERT_TRUE(fillAtFront(child, door.filledFirst));
        ASSERT_TRUE(waitFor([&] { return strategy().tradedVolume == door.filledFirst; }));
    }
    act(door.atTheFront, child);
    ASSERT_FALSE(HasFatalFailure());
    const int sent = front.received("ReqOrderInsert").size();

    // The resumed strategy registers its quotes anew, which the market
    // answers with a quote.
    emit strategies->signalchangeStatus(0, StrategyStatus_Run);
    if (door.resent) {
        ASSERT_TRUE(waitFor([&] {
            trade();
            return front.received("ReqOrderInsert").size() > sent;
        })) << strategy().logs.join('\n').toStdString();
        EXPECT_TRUE(strategyLogged(QStringLiteral("策略提交委托：%1的撤单追单：").arg(child.orderRef)));
        EXPECT_EQ(strategy().status, StrategyStatus_Running);
        return;
    }
    ASSERT_TRUE(waitFor([&] {
        trade();
        return strategy().status == door.status;
    }, 30000)) << strategy().logs.join('\n').toStdString();
    if (door.reason) {
        QString reason = QString::fromUtf8(door.reason).arg(child.orderRef);
        if (reason.contains(QStringLiteral("%2")))
            reason = reason.arg(2 - door.filledFirst);
        EXPECT_EQ(strategy().stopReason, reason);
    }
    EXPECT_EQ(strategy().tradedVolume, door.status == StrategyStatus_Finished ? 2 : door.filledFirst);
    EXPECT_FALSE(strategyLogged(QStringLiteral("的撤单追单")));
    EXPECT_FALSE(strategyLogged(QStringLiteral("手动撤单")));
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, StrategyResendBrokerTest,
    ::testing::Values(
        ResendDoor{"TheFrontConfirmsTheCancel", 0, AtTheFront::Nothing, true, StrategyStatus_Running, nullptr},
        // The cancel is refused: the order is done, as the broker says.
        ResendDoor{"TheFrontFillsTheChildAtTheCancel", 0, AtTheFront::FillAtTheCancel, false, StrategyStatus_Finished,
                   nullptr},
        ResendDoor{"TheFrontNoLongerListsTheChild", 0, AtTheFront::Forget, false, StrategyStatus_Stopped, inferred},
        ResendDoor{"TheFrontNoLongerListsTheChildPartlyFilled", 1, AtTheFront::Forget, false, StrategyStatus_Stopped,
                   inferred},
        // The login's list of the day lacks it: the paused strategy stops
        // as the list comes, before it is resumed.
        ResendDoor{"ALoginNoLongerListsTheChild", 0, AtTheFront::ForgetThenRelogin, false, StrategyStatus_Stopped,
                   unlisted}),
    [](const ::testing::TestParamInfo<ResendDoor> &info) { return info.param.name; });
