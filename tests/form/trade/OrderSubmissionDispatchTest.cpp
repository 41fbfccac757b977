/*
 * Runs a delayed order from request to timer with real engine, account and timer objects. The plan
 * step turns request and items into steps, and the run step hands each to the matching target,
 * here the timer in both cases. The same request is then switched to a close-and-reverse and sent
 * through again, so the timer's count has to grow from one to two.
 */
#include "form/trade/OrderSubmissionDispatch.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localmanager/TradeOrderInsertTimer.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <gtest/gtest.h>

namespace {

// Delayed orders and delayed close-and-reverse tasks of a plan wait in the
// delayed-order timer; nothing goes to the engine at once.
TEST(OrderSubmissionDispatch, DelayedStepsWaitInTheTimer)
{
    // The later objects keep pointers to the earlier ones. Locals are destroyed in reverse order,
    // so this order of declaration keeps the engine alive longest.
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traders(&engine, &risk);
    AccountModel account;
    account.id = 1;
    account.accountName = "880001";
    traders.addAccount(account);
    // The numeric id 1 is looked up by the text key "1", which the item must use as well. Without
    // the normal status the planner would answer with a log step instead of a delayed one.
    traders.getAccount(QStringLiteral("1"))->status = TraderStatus_Normal;
    TradeOrderInsertTimer timer(&engine, nullptr, [](const QString &, const QString &, LOCTradeDirectionType,
                                                     const QDateTime &, signed char) { return 0; });

    OrderRequestModel request;
    request.instrumentId = "rb2410";
    request.instrument.exchange = "SHFE";
    request.price = 3500.00001;
    AccountOrderItem item;
    item.accountId = "1";
    item.accountName = "880001";
    item.volume = 2;
    item.delayType = AccountOrderItem::AfterSetTime;
    item.delayValue = 3;

    OrderSubmissionDispatch::Targets targets;
    targets.traders = &traders;
    targets.engine = &engine;
    targets.timer = &timer;
    const auto orders = OrderSubmissionDispatch::plan(&traders, request, {item}, false);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.front().kind, OrderSubmissionPlanner::StepKind::DelayedInsert);
    OrderSubmissionDispatch::run(orders, request, StrategyModel(), targets);
    EXPECT_EQ(timer.pendingCount(), 1);

    // Only the flag and the offset change; the item keeps its delay, which is why the step kind
    // becomes DelayedBackhand.
    request.backhand = true;
    request.offset = LOCTradeOffsetType_Close;
    const auto reversal = OrderSubmissionDispatch::plan(&traders, request, {item}, false);
    ASSERT_EQ(reversal.size(), 1);
    EXPECT_EQ(reversal.front().kind, OrderSubmissionPlanner::StepKind::DelayedBackhand);
    OrderSubmissionDispatch::run(reversal, request, StrategyModel(), targets);
    EXPECT_EQ(timer.pendingCount(), 2);
}

} // namespace
