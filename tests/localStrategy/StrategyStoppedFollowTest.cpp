#include "StrategyTestContext.h"

#include "localStrategy/straIceBerg.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Harness = StrategyHarness<straIceBerg>;

// An iceberg of 6 lots in children of 3, its first child sent and listed as
// working.
struct FirstChild
{
    FirstChild() { EXPECT_TRUE(h.firstRequestListed()); }

    LOCOrderModel *child() { return h.requests.isEmpty() ? nullptr : h.find(h.requests.first().orderNo); }

    Harness h{QStringLiteral("随机冰山"), QStringLiteral("3;3;对"), 6};
};

// The text with the order reference for its "%1", if it has one.
QString withRef(const char *text, int orderRef)
{
    const QString utf = QString::fromUtf8(text);
    return utf.contains(QStringLiteral("%1")) ? utf.arg(orderRef) : utf;
}

} // namespace

// A stopped strategy's child that still works stays followed: its fills
// count on the record until no report of it can come any more, whichever
// way that is; only then does the strategy end (and the manager may let it
// go). The record keeps the reason it stopped for.
TEST(StrategyStoppedFollowTest, FollowsItsWorkingChildUntilNothingMoreCanCome)
{
    const struct
    {
        const char *name;
        std::function<void(Harness &, int orderRef)> end;
        int traded;
        const char *line;
    } cases[] = {
        {"filled",
         [](Harness &h, int ref) { h.fill(ref, 2); }, 3, "策略的委托均已结束，最终进度：3/6"},
        // Its final report comes before the fill it tells of: the fill is
        // still awaited.
        {"reported filled before its fill",
         [](Harness &h, int ref) {
             LOCOrderModel *order = h.find(ref);
             order->status = LOCTradeOrderStatusType_AllTraded;
             order->volumeTraded = 3;
             order->volumeRemaining = 0;
             h.strategy.doOrderUpdate(QStringLiteral("7"), {*order});
             EXPECT_FALSE(h.strategy.finished.load());
             LOCTradeModel trade;
             trade.orderKey = order->orderKey;
             trade.volume = 2;
             h.strategy.doTradeUpdate(QStringLiteral("7"), {trade});
         },
         3, "策略的委托均已结束，最终进度：3/6"},
        {"cancelled with a lot more traded",
         [](Harness &h, int ref) {
             h.fill(ref, 1);
             h.confirmCancel(ref);
         },
         2, "策略的委托均已结束，最终进度：2/6"},
        {"refused", [](Harness &h, int ref) { h.strategy.doOrderError(*h.find(ref), QStringLiteral("资金不足")); }, 1,
         "策略的委托均已结束，最终进度：1/6"},
        {"ended with its day",
         [](Harness &h, int ref) {
             h.strategy.doTradingDayChanged(QStringLiteral("20261215"), {h.find(ref)->orderKey}, true);
         },
         1, "交易日切换至20261215：委托"},
        {"of a day the account was not watched through",
         [](Harness &h, int) { h.strategy.doTradingDayChanged(QStringLiteral("20261215"), {}, false); }, 1,
         "在上一交易日的成交无法确认，不再计入进度"},
        {"never placed",
         [](Harness &h, int ref) {
             h.strategy.orderNotPlaced(h.find(ref)->orderKey, QStringLiteral("客户端拒绝：发生了未知错误"));
         },
         1, "策略报单%1未发出，客户端拒绝：发生了未知错误"},
        // The client ended it, as a list of the broker's lacked it: nothing
        // says it left the market, and it is followed on until the broker's
        // later word of it, which the strategy says.
        {"ended by the client, then traded",
         [](Harness &h, int ref) {
             LOCOrderModel *order = h.find(ref);
             order->status = LOCTradeOrderStatusType_Canceled;
             order->endInferred = true;
             h.strategy.doOrderUpdate(QStringLiteral("7"), {*order});
             EXPECT_TRUE(h.logged(withRef("委托%1（未成交2手）已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，"
                                          "其成交继续计入进度",
                                          ref)));
             EXPECT_FALSE(h.strategy.finished.load());
             order->endInferred = false;
             h.fill(ref, 2);
             h.strategy.doOrderUpdate(QStringLiteral("7"), {*order});
         },
         3, "委托%1曾不在柜台的报单列表中，柜台现又报告其状态"},
        // A login's list of its day lacks it (an order of another key does
        // not end it).
        {"unlisted at a login",
         [](Harness &h, int ref) {
             h.strategy.doOrdersUnlisted({QStringLiteral("k1")});
             EXPECT_FALSE(h.strategy.finished.load());
             h.strategy.doOrdersUnlisted({QStringLiteral("k1"), h.find(ref)->orderKey});
         },
         1, "委托%1不在账户登录后柜台的报单列表中，其成交无法确认，不再计入进度"},
        {"its account logged out",
         [](Harness &h, int) { h.strategy.doAccountLeft(QStringLiteral("交易账户已退出登录")); }, 1,
         "交易账户已退出登录：策略的1笔委托仍未结束，留在市场中：委托%1（价格3501，未成交2手），"
         "其成交不再计入进度，最终进度：1/6"},
        {"its account removed", [](Harness &h, int) { h.strategy.doAccountLeft(QStringLiteral("交易账户已删除")); },
         1,
         "交易账户已删除：策略的1笔委托仍未结束，留在市场中：委托%1（价格3501，未成交2手），"
         "其成交不再计入进度，最终进度：1/6"},
    };
    for (const auto &c : cases) {
        FirstChild first;
        ASSERT_TRUE(first.child()) << c.name;
        Harness &h = first.h;
        const int orderRef = first.child()->orderRef;
        // 1 of its 3 lots traded when the manager's order check stops it.
        h.fill(orderRef, 1);
        h.strategy.doStop(QStringLiteral("交易状态异常，停止策略"));
        EXPECT_EQ(h.strategy.status(), StrategyStatus_Stopped) << c.name;
        EXPECT_EQ(h.strategy.modelCopy().stopReason, QStringLiteral("交易状态异常，停止策略")) << c.name;
        EXPECT_TRUE(h.logged(QStringLiteral("策略停止时仍有1笔委托未结束"))) << c.name;
        EXPECT_FALSE(h.strategy.finished.load()) << c.name;

        // Another day's order of the account, a day change of a later order
        // and a report of another order change nothing.
        h.strategy.doTradingDayChanged(QStringLiteral("20261215"), {QStringLiteral("k1")}, true);
        EXPECT_FALSE(h.strategy.finished.load()) << c.name;

        c.end(h, orderRef);
        EXPECT_EQ(h.strategy.modelCopy().tradedVolume, c.traded) << c.name;
        EXPECT_TRUE(h.logged(withRef(c.line, orderRef))) << c.name;
        EXPECT_TRUE(h.strategy.finished.load()) << c.name;
        EXPECT_EQ(h.requests.size(), 1) << c.name;
    }
}

// A running or paused strategy whose account logs out or is removed (told
// by the manager, or found by its own step) stops and follows nothing: its
// working child stays in the market, named on its row's last line with its
// price and untraded lots; one whose child a login's list of its day lacks
// stops too, as it cannot know what that child traded, and says which. The
// stop comes once.
TEST(StrategyStoppedFollowTest, ARunningOrPausedStrategyStopsWhenItsAccountOrChildIsGone)
{
    const struct
    {
        const char *name;
        bool paused;
        std::function<void(Harness &, const QString &key)> gone;
        const char *reason;
        const char *line;
    } cases[] = {
        {"logged out while running", false,
         [](Harness &h, const QString &) { h.strategy.doAccountLeft(QStringLiteral("交易账户已退出登录")); },
         "交易账户已退出登录，停止策略", "交易账户已退出登录：策略的1笔委托仍未结束，留在市场中：委托%1（价格3501，未成交3手）"},
        {"removed while paused", true,
         [](Harness &h, const QString &) { h.strategy.doAccountLeft(QStringLiteral("交易账户已删除")); },
         "交易账户已删除，停止策略", "交易账户已删除：策略的1笔委托仍未结束，留在市场中：委托%1（价格3501，未成交3手）"},
        // The step finds the account gone before the manager tells of it.
        {"removed, found by the step", false,
         [](Harness &h, const QString &) {
             h.context.account.reset();
             h.strategy.step();
             h.strategy.doAccountLeft(QStringLiteral("交易账户已删除"));
         },
         "策略交易账户不存在，停止运行", "交易账户已删除：策略的1笔委托仍未结束，留在市场中：委托%1（价格3501，未成交3手）"},
        {"unlisted while running", false,
         [](Harness &h, const QString &key) { h.strategy.doOrdersUnlisted({key}); },
         "策略委托%1不在账户登录后柜台的报单列表中，其成交无法确认，停止策略，请核对账户的委托和持仓", nullptr},
    };
    for (const auto &c : cases) {
        FirstChild first;
        ASSERT_TRUE(first.child()) << c.name;
        Harness &h = first.h;
        const int orderRef = first.child()->orderRef;
        if (c.paused)
            h.strategy.doPause();
        const QString key = first.child()->orderKey;
        c.gone(h, key);
        c.gone(h, key);
        const QString reason = withRef(c.reason, orderRef);
        EXPECT_EQ(h.strategy.modelCopy().stopReason, reason) << c.name;
        EXPECT_EQ(h.strategy.modelCopy().logs.filter(reason).size(), 1) << c.name;
        if (c.line) {
            // Once, and last: the row's run-log cell shows it.
            const QStringList logs = h.strategy.modelCopy().logs;
            EXPECT_EQ(logs.filter(withRef(c.line, orderRef)).size(), 1) << c.name;
            EXPECT_TRUE(logs.last().contains(withRef(c.line, orderRef))) << c.name << ": " << logs.last().toStdString();
        }
        EXPECT_FALSE(h.logged(QStringLiteral("仍有1笔委托未结束，委托留在市场中，其成交继续计入进度"))) << c.name;
        EXPECT_TRUE(h.strategy.finished.load()) << c.name;
        h.strategy.step();
        EXPECT_EQ(h.requests.size(), 1) << c.name;
    }
}

// Nothing working at the stop: the strategy ends at once.
TEST(StrategyStoppedFollowTest, WithNothingWorkingItEndsAtOnce)
{
    FirstChild first;
    ASSERT_TRUE(first.child());
    Harness &h = first.h;
    h.fill(first.child()->orderRef, 3);
    h.strategy.doStop(QStringLiteral("风控：账号禁止报单，停止策略"));
    EXPECT_TRUE(h.strategy.finished.load());
    EXPECT_FALSE(h.logged(QStringLiteral("仍有")));
    EXPECT_FALSE(h.logged(QStringLiteral("均已结束")));
}

// Paused, the strategy missed its child's end; the stop takes it from the
// account's list.
TEST(StrategyStoppedFollowTest, AStopTakesTheEndsItMissedWhilePaused)
{
    FirstChild first;
    ASSERT_TRUE(first.child());
    Harness &h = first.h;
    h.strategy.doPause();
    first.child()->status = LOCTradeOrderStatusType_Canceled;
    h.strategy.doStop(QString());
    EXPECT_TRUE(h.strategy.finished.load());
    EXPECT_EQ(h.strategy.modelCopy().stopReason, QString());
}
