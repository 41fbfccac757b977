#include "form/trade/RateRequestPlanner.h"

#include <gtest/gtest.h>

namespace {

InstrumentModel rebar(const char *id)
{
    InstrumentModel instrument;
    instrument.instrumentID = id;
    instrument.productID = "rb";
    return instrument;
}

// Each ready account is asked once per product (margin) and per instrument
// (commission); an account that is not logged in is never asked.
TEST(RateRequestPlannerTest, AsksOnlyWhatTheCachesLack)
{
    const QList<RateRequestPlanner::Account> accounts = {
        {"1", true, {"CNY", 1.0}}, {"2", false, {}}, {"3", true, {"USD", 7.1}}};
    auto plan = RateRequestPlanner::plan(rebar("rb2410"), accounts, {}, {});
    ASSERT_EQ(plan.margins.size(), 2);
    EXPECT_EQ(plan.margins.at(0).accountKey, "1");
    EXPECT_EQ(plan.margins.at(1).accountKey, "3");
    EXPECT_EQ(plan.margins.at(1).currencyId, "USD");
    EXPECT_DOUBLE_EQ(plan.margins.at(1).exchangeRate, 7.1);
    EXPECT_EQ(plan.margins.at(1).hedge, LOCTradeHedgeType_Speculation);
    ASSERT_EQ(plan.commissions.size(), 2);
    EXPECT_EQ(plan.commissions.at(1).instrumentId, "rb2410");
    EXPECT_FALSE(plan.marginKnown);
    EXPECT_FALSE(plan.commissionKnown);

    // Another rebar month: the margins are known, the commissions are not.
    plan = RateRequestPlanner::plan(rebar("rb2501"), accounts, plan.margins, plan.commissions);
    EXPECT_TRUE(plan.margins.isEmpty());
    EXPECT_TRUE(plan.marginKnown);
    EXPECT_EQ(plan.commissions.size(), 2);
    EXPECT_FALSE(plan.commissionKnown);
}

TEST(RateRequestPlannerTest, AnswersFillTheirEntryOrMarkItFailed)
{
    QList<MarginRateCacheItem> margins =
        RateRequestPlanner::plan(rebar("rb2410"), {{"1", true, {}}, {"2", true, {}}}, {}, {}).margins;
    LOCInstrumentMarginRateModel rate;
    rate.longMarginRatioByMoney = 0.1;
    rate.shortMarginRatioByVolume = 5;
    EXPECT_TRUE(RateRequestPlanner::applyMargin(margins, "2", "rb", &rate));
    EXPECT_EQ(margins.at(1).state, MarginRateCacheItem::Loaded);
    EXPECT_DOUBLE_EQ(margins.at(1).rate.longMarginRatioByMoney, 0.1);
    EXPECT_DOUBLE_EQ(margins.at(1).rate.shortMarginRatioByVolume, 5);
    EXPECT_FALSE(RateRequestPlanner::applyMargin(margins, "1", "rb", nullptr));
    EXPECT_EQ(margins.at(0).state, MarginRateCacheItem::Failed);
    EXPECT_FALSE(RateRequestPlanner::applyMargin(margins, "9", "rb", &rate));

    QList<CommissionRateCacheItem> commissions =
        RateRequestPlanner::plan(rebar("rb2410"), {{"1", true, {}}}, {}, {}).commissions;
    LOCInstrumentCommissionRateModel commission;
    commission.openRatioByMoney = 0.0001;
    EXPECT_TRUE(RateRequestPlanner::applyCommission(commissions, "1", "rb2410", &commission));
    EXPECT_EQ(commissions.at(0).state, CommissionRateCacheItem::Loaded);
    EXPECT_DOUBLE_EQ(commissions.at(0).rate.openRatioByMoney, 0.0001);
    EXPECT_FALSE(RateRequestPlanner::applyCommission(commissions, "1", "rb2501", &commission));
}

} // namespace
