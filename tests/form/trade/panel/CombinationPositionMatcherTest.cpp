/*
 * Checks how single-leg positions are paired into combination rows. Each case feeds a list of
 * positions and the same two combinations to the matcher, flattens the resulting rows into strings
 * and compares them in order, so a row too many, too few or out of order fails the case.
 */
#include "form/trade/panel/CombinationPositionMatcher.h"

#include <gtest/gtest.h>

namespace {

LOCInvestorPositionModel leg(const char *instrument, LOCTradeDirectionType direction, int volume, double open,
                             double profit = 1, double margin = 10)
{
    LOCInvestorPositionModel p;
    p.instrumentId = instrument;
    p.direction = direction;
    p.position = volume;
    p.openAveragePrice = open;
    p.positionProfitByTrade = profit;
    p.margin = margin;
    return p;
}

CombinationInstrumentModel combination(const char *id, const char *leg1, const char *leg2)
{
    CombinationInstrumentModel c;
    c.instrumentID = id;
    c.leg1.instrumentID = leg1;
    c.leg2.instrumentID = leg2;
    return c;
}

// The direction is printed as its character code, so "SP a&b 0 3 100 2 20" is a bought row (0) of
// 3 lots, entry price 100, profit 2 and margin 20.
QStringList describe(const QList<CombinationPositionRow> &rows)
{
    QStringList out;
    for (const CombinationPositionRow &r : rows)
        out.append(QString("%1 %2 %3 %4 %5 %6")
                       .arg(r.combinationId)
                       .arg(QChar(r.direction))
                       .arg(r.volume)
                       .arg(r.entryPrice)
                       .arg(r.profit)
                       .arg(r.margin));
    return out;
}

TEST(CombinationPositionMatcherTest, PairsLegsCombinationByCombination)
{
    const auto B = LOCTradeDirectionType_Buy;
    const auto S = LOCTradeDirectionType_Sell;
    const QList<CombinationInstrumentModel> both = {combination("SP a&b", "a", "b"), combination("SP a&c", "a", "c")};
    // With leg a bought 5 at 3000 and leg b sold 3 at 2900, the volume is the smaller 3, the price
    // 3000 - 2900 = 100, the profit 1 + 1 and the margin 10 + 10. The 2 lots left of a then pair
    // with c at 200.
    struct Case {
        const char *name;
        QList<LOCInvestorPositionModel> positions;
        QStringList expected;
    } cases[] = {
        {"buy side, smaller volume", {leg("a", B, 5, 3000), leg("b", S, 3, 2900)}, {"SP a&b 0 3 100 2 20"}},
        {"paired contracts are not offered again",
         {leg("a", B, 3, 3000), leg("b", S, 3, 2900), leg("c", S, 3, 2800)},
         {"SP a&b 0 3 100 2 20"}},
        {"the rest of leg 1 goes to the next combination",
         {leg("a", B, 5, 3000), leg("b", S, 3, 2900), leg("c", S, 3, 2800)},
         {"SP a&b 0 3 100 2 20", "SP a&c 0 2 200 2 20"}},
        {"both legs long pair nothing", {leg("a", B, 5, 3000), leg("b", B, 3, 2900)}, {}},
        {"sell side", {leg("a", S, 2, 3000, -1), leg("b", B, 4, 3100, 0.5)}, {"SP a&b 1 2 -100 -0.5 20"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(CombinationPositionMatcher::match(1, "acc", c.positions, both)), c.expected) << c.name;
}

} // namespace
