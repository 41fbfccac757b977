#include "localCondOrder/manager/AutoStopSettlement.h"

#include "AutomaticStopCases.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Order = LocalPriceCondOrderModel;
using Lists = AutoStopSettlement::Lists;
using Holding = AutoStopSettlement::Holding;

constexpr int kDay = 20260106;

// An automatic stop made on kDay unless another day is given.
Order stop(int id, bool takeProfit, double base, int lots, QUuid pair = QUuid(),
           LOCTradeOffsetType offset = LOCTradeOffsetType_Close, int day = kDay)
{
    return automaticStop(id, takeProfit, base, lots, pair, offset, day);
}

// The long rb2405 lots held; wanted: the stops its setting makes.
Holding holding(int lots, std::optional<QList<Order>> wanted = std::nullopt, QString unprotected = QString())
{
    Holding held;
    held.instrumentId = "rb2405";
    held.closing = LOCTradeDirectionType_Sell;
    held.lots = lots;
    held.wanted = std::move(wanted);
    held.tick = 1.0;
    held.unprotected = std::move(unprotected);
    return held;
}

// "id:lots:state" of each rewrite.
QStringList rewritesOf(const AutoStopOrderPlanner::Replacement &plan)
{
    QStringList lines;
    for (const Order &order : plan.rewrites)
        lines << QStringLiteral("%1:%2:%3").arg(order.id).arg(order.orderCount).arg(int(order.condOrderState));
    return lines;
}

} // namespace

// The stored stops of an account set against the positions a login's lists
// hold: what a list lacks is paused first, deleted once the day's trades
// show it closed or a later list lacks it too, and armed again when a list
// holds it; a held position's stops follow what its setting makes of it,
// its lots, pools and base (an older lots' average re-marked since the
// stops' day aside), or without a setting are trimmed to it and the bare
// lots told; each change one line.
TEST(AutoStopSettlementTest, SettleAgainstALoginsPositions)
{
    const QUuid pair = QUuid::createUuid();
    const QVector<Order> stored{stop(1, false, 95, 3, pair), stop(2, true, 110, 3, pair)};
    QVector<Order> ofEarlierDay = stored;
    for (Order &order : ofEarlierDay)
        order.tradingDay = kDay - 1;
    Holding otherSide = holding(5);
    otherSide.closing = LOCTradeDirectionType_Buy;
    Holding elsewhere = holding(3, QList<Order>{stop(0, false, 85, 3), stop(0, true, 100, 3)});
    elsewhere.baseRemarked = true;
    const auto side = AutoStopSettlement::sideOf("rb2405", LOCTradeDirectionType_Sell);
    const struct
    {
        const char *name;
        QVector<Order> working;
        Lists lists;
        QList<Holding> held;
        QHash<AutoStopSettlement::Side, int> closed;
        QSet<int> pausedBefore;
        QList<int> deletions;
        QStringList rewrites;
        int additions;
        QList<int> paused;
        int told;
    } cases[] = {
        {"the position gone, the day's trades closed it", stored, Lists::FirstLogin, {}, {{side, 3}}, {}, {1, 2}, {}, 0,
         {}, 1},
        {"the position gone, the day's trades closed part of it", stored, Lists::FirstLogin, {}, {{side, 1}}, {}, {},
         {"1:3:3", "2:3:3"}, 0, {1, 2}, 1},
        {"the position gone", stored, Lists::FirstLogin, {}, {}, {}, {}, {"1:3:3", "2:3:3"}, 0, {1, 2}, 1},
        {"gone again after a list paused them", stored, Lists::LaterLogin, {}, {}, {1, 2}, {1, 2}, {}, 0, {}, 1},
        {"only the other side held", stored, Lists::FirstLogin, {otherSide}, {}, {}, {}, {"1:3:3", "2:3:3"}, 0,
         {1, 2}, 1},
        {"held again after a list paused them", stored, Lists::LaterLogin, {holding(3)}, {}, {1, 2}, {},
         {"1:3:0", "2:3:0"}, 0, {}, 1},
        {"the settings read: a position gone is left alone", stored, Lists::SettingsRead, {}, {}, {}, {}, {}, 0, {}, 0},
        {"closing fills of a side no list holds, its lots closed", stored, Lists::ClosingFills, {}, {{side, 3}}, {1, 2},
         {1, 2}, {}, 0, {}, 1},
        {"closing fills of a side no list holds, part of its lots closed", stored, Lists::ClosingFills, {}, {{side, 2}},
         {1, 2}, {}, {}, 0, {}, 0},
        {"the lots held, no setting", stored, Lists::FirstLogin, {holding(3)}, {}, {}, {}, {}, 0, {}, 0},
        {"fewer lots, no setting", stored, Lists::FirstLogin, {holding(2)}, {}, {}, {}, {"1:2:0", "2:2:0"}, 0, {}, 1},
        {"more lots, no setting in force", stored, Lists::FirstLogin, {holding(4, std::nullopt, "无设置")}, {}, {}, {},
         {}, 0, {}, 1},
        {"more lots, per fill", stored, Lists::FirstLogin, {holding(4)}, {}, {}, {}, {}, 0, {}, 0},
        {"two hedge flags' lots added up", stored, Lists::FirstLogin, {holding(1), holding(1)}, {}, {}, {},
         {"1:2:0", "2:2:0"}, 0, {}, 1},
        {"the setting's stops of the same lots", stored, Lists::FirstLogin,
         {holding(3, QList<Order>{stop(0, false, 95, 3), stop(0, true, 110, 3)})}, {}, {}, {}, {}, 0, {}, 0},
        {"the setting's stops of more lots", stored, Lists::FirstLogin,
         {holding(4, QList<Order>{stop(0, false, 95, 4), stop(0, true, 110, 4)})}, {}, {}, {}, {"1:4:0", "2:4:0"}, 0,
         {}, 1},
        {"the same lots opened anew at another price", stored, Lists::FirstLogin,
         {holding(3, QList<Order>{stop(0, false, 85, 3), stop(0, true, 100, 3)})}, {}, {}, {}, {"1:3:0", "2:3:0"}, 0,
         {}, 1},
        {"the same lots made today, the older average re-marked", stored, Lists::FirstLogin, {elsewhere}, {}, {}, {},
         {"1:3:0", "2:3:0"}, 0, {}, 1},
        {"the same lots of an earlier day, the older average re-marked", ofEarlierDay, Lists::FirstLogin, {elsewhere},
         {}, {}, {}, {}, 0, {}, 0},
        {"a position without stored stops", {}, Lists::FirstLogin,
         {holding(2, QList<Order>{stop(0, false, 95, 2), stop(0, true, 110, 2)})}, {}, {}, {}, {}, 2, {}, 1},
        {"a position without stored stops at a later login", {}, Lists::LaterLogin,
         {holding(2, QList<Order>{stop(0, false, 95, 2), stop(0, true, 110, 2)})}, {}, {}, {}, {}, 0, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AutoStopSettlement::Login login;
        login.accountId = "1";
        login.lists = c.lists;
        login.day = kDay;
        login.held = c.held;
        login.closedToday = c.closed;
        const AutoStopOrderPlanner::Replacement plan =
            AutoStopSettlement::settle(c.working, login, {}, c.pausedBefore);
        EXPECT_EQ(plan.deletions, c.deletions);
        EXPECT_EQ(rewritesOf(plan), c.rewrites);
        EXPECT_EQ(plan.additions.size(), c.additions);
        EXPECT_EQ(plan.pausedForAbsence, c.paused);
        EXPECT_EQ(plan.told.size(), c.told) << qPrintable(plan.told.join('\n'));
    }
}

// A new trading day makes the close-today stops of an earlier day
// close-yesterday stops, a pair merged into the close-yesterday pair of the
// same prices; stops of the new day, and a pair a firing holds, stay.
TEST(AutoStopSettlementTest, TodaysStopsRollIntoTheOlderLots)
{
    const QUuid today = QUuid::createUuid();
    const QUuid older = QUuid::createUuid();
    const QUuid perFill = QUuid::createUuid();
    const QUuid newDay = QUuid::createUuid();
    const QUuid firing = QUuid::createUuid();
    const auto closeToday = LOCTradeOffsetType_CloseToday;
    const auto closeYesterday = LOCTradeOffsetType_CloseYesterday;
    const QVector<Order> working{
        stop(1, false, 95, 2, today, closeToday),       stop(2, true, 110, 2, today, closeToday),
        stop(3, false, 95, 3, older, closeYesterday),   stop(4, true, 110, 3, older, closeYesterday),
        stop(5, false, 97, 1, perFill, closeToday),     stop(6, true, 112, 1, perFill, closeToday),
        stop(7, false, 99, 1, newDay, closeToday, kDay + 1), stop(8, false, 98, 1, firing, closeToday),
        stop(9, true, 111, 1, firing, closeToday),
    };
    AutoStopOrderPlanner::Busy busy;
    busy.onTheirWay = {8};
    busy.halves = {9};
    const AutoStopOrderPlanner::Replacement plan = AutoStopSettlement::roll(working, "1", kDay + 1, busy);
    EXPECT_EQ(plan.deletions, (QList<int>{1, 2}));
    QStringList rewrites;
    for (const Order &order : plan.rewrites)
        rewrites << QStringLiteral("%1:%2:%3").arg(order.id).arg(QChar(char(order.offset))).arg(order.orderCount);
    EXPECT_EQ(rewrites, (QStringList{"3:4:5", "4:4:5", "5:4:1", "6:4:1"}));
    ASSERT_EQ(plan.told.size(), 1);
    EXPECT_TRUE(plan.told.first().contains(QStringLiteral("3手自动止盈止损条件单已改为平昨"))) << qPrintable(plan.told.first());
    // Nothing before the day is known.
    EXPECT_TRUE(AutoStopSettlement::roll(working, "1", 0, busy).rewrites.isEmpty());
}
