#include "StrategyTestContext.h"

#include "localStrategy/straIceBerg.h"
#include "localStrategy/straSplitTime.h"
#include "localStrategy/straTWap.h"
#include "localStrategy/straVWap.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The first order of a strategy filled whole; then the broker's replay after
// a login brings its older return (not traded), and the account's list shows
// the older return for a while. Whatever the strategy does next (chase,
// re-send at a new price, make it a standing order, send its next slice), it
// treats that order as ended: no cancel is asked for it, and a strategy that
// waits for its working order to end goes on. (The fill itself is told once:
// AccountLedger.)
template <class Strategy>
void finishedOrderReplayed(const QString &type, const QString &param, int total, bool goesOn)
{
    SCOPED_TRACE(type.toStdString());
    SteppedStrategy<Strategy> stepped(type, param, total);
    ASSERT_TRUE(stepped.startToFirstOrder());
    StrategyHarness<Strategy> &h = stepped.h;
    const auto advance = [&] { stepped.advance(); };
    const strategyOrder first = h.requests.first();
    const int requestsBefore = h.requests.size();
    LOCOrderModel &listed = h.list(first);
    LOCOrderModel older = listed;

    listed.status = LOCTradeOrderStatusType_AllTraded;
    listed.volumeTraded = first.volume;
    listed.volumeRemaining = 0;
    const LOCOrderModel filled = listed;
    LOCTradeModel fill;
    fill.tradeIdOfFill = QStringLiteral("F1");
    fill.exchangeCode = QStringLiteral("SHFE");
    fill.orderKey = filled.orderKey;
    fill.direction = first.direction;
    fill.volume = first.volume;
    h.strategy.doOrderUpdate(QStringLiteral("7"), {filled});
    h.strategy.doTradeUpdate(QStringLiteral("7"), {fill});

    // The replay: the older return, in the account's list too.
    *h.find(first.orderNo) = older;
    h.strategy.doOrderUpdate(QStringLiteral("7"), {older});
    for (int round = 0; round < 25 && h.strategy.status() == StrategyStatus_Running; ++round)
        advance();
    *h.find(first.orderNo) = filled;
    h.strategy.doOrderUpdate(QStringLiteral("7"), {filled});

    for (const StrategyTestContext::Cancel &cancel : h.context.cancels)
        EXPECT_NE(cancel.orderKey, filled.orderKey);
    EXPECT_EQ(h.strategy.modelCopy().tradedVolume, first.volume);
    if (goesOn) {
        EXPECT_GT(h.requests.size(), requestsBefore);
    }
}

// An order being re-sent: its cancel confirmed with one lot traded, then
// the replay brings it not traded, part traded and cancelled again. Its rest
// is sent again once.
template <class Strategy>
void cancelledResendReplayed(const QString &type, const QString &param, int total)
{
    SCOPED_TRACE(type.toStdString());
    SteppedStrategy<Strategy> stepped(type, param, total);
    ASSERT_TRUE(stepped.startToFirstOrder());
    StrategyHarness<Strategy> &h = stepped.h;
    const auto advance = [&] { stepped.advance(); };
    const strategyOrder first = h.requests.first();
    ASSERT_GE(first.volume, 2);
    LOCOrderModel &listed = h.list(first);
    const LOCOrderModel notTraded = listed;
    for (int round = 0; round < 10 && h.context.cancels.empty(); ++round)
        advance();
    ASSERT_FALSE(h.context.cancels.empty());
    ASSERT_EQ(h.context.cancels.front().orderKey, listed.orderKey);
    h.context.answerCancel(0);
    const int requestsBefore = h.requests.size();

    LOCOrderModel partTraded = notTraded;
    partTraded.status = LOCTradeOrderStatusType_PartTraded;
    partTraded.volumeTraded = 1;
    partTraded.volumeRemaining = first.volume - 1;
    LOCOrderModel cancelled = partTraded;
    cancelled.status = LOCTradeOrderStatusType_Canceled;
    for (const LOCOrderModel &report : {cancelled, notTraded, partTraded, cancelled}) {
        *h.find(first.orderNo) = report;
        h.strategy.doOrderUpdate(QStringLiteral("7"), {report});
    }
    const QList<strategyOrder> resent = h.requests.mid(requestsBefore);
    ASSERT_EQ(resent.size(), 1);
    EXPECT_EQ(resent[0].volume, first.volume - 1);
}

} // namespace

TEST(StrategyReplayTest, AReSentOrderReplayedIsReSentOnce)
{
    cancelledResendReplayed<straSplitTime>(QStringLiteral("定时拆单"), QStringLiteral("3;2;对;1;追;3"), 10);
    cancelledResendReplayed<straTWap>(QStringLiteral("TWAP"), QStringLiteral("60;1;4;2;对"), 10);
    cancelledResendReplayed<straVWap>(QStringLiteral("VWAP"), QStringLiteral("100;2;1;1;3"), 10);
}

TEST(StrategyReplayTest, AFinishedOrderReplayedStaysFinished)
{
    finishedOrderReplayed<straIceBerg>(QStringLiteral("随机冰山"), QStringLiteral("3;3;对"), 9, true);
    finishedOrderReplayed<straSplitTime>(QStringLiteral("定时拆单"), QStringLiteral("3;2;对;1;追;3"), 10, true);
    finishedOrderReplayed<straTWap>(QStringLiteral("TWAP"), QStringLiteral("60;1;4;2;对"), 10, true);
    finishedOrderReplayed<straVWap>(QStringLiteral("VWAP"), QStringLiteral("100;2;1;1;3"), 10, true);
}
