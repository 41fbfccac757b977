/*
 * Checks which margin and commission rates are requested when an instrument is chosen, and how the
 * answers are stored. The plan compares the ready accounts with the two caches and returns entries
 * for what is missing, which then serve as cache content themselves. Margins are matched by
 * account and product, commissions by account and instrument. The answers are later written into
 * those same entries, or mark them as failed.
 */
#include "form/trade/RateRequestPlanner.h"

#include <gtest/gtest.h>

namespace {

// The product is "rb" whatever the id, so two months share their margin entries but not their
// commissions.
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
    // Empty caches, so both ready accounts lack everything. The entries keep the order of the
    // accounts with the unready one left out, which puts account 3 at index 1.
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
    // The entries passed back in have had no answer yet, and still count as known. A request that
    // is under way is therefore not sent a second time.
    EXPECT_TRUE(plan.margins.isEmpty());
    EXPECT_TRUE(plan.marginKnown);
    EXPECT_EQ(plan.commissions.size(), 2);
    EXPECT_FALSE(plan.commissionKnown);
}

// The one rule of every entry: an account is asked only while it is logged
// in, for an instrument of its own market that its broker lists; a
// continuous contract and an instrument of another product class are the
// market server's own.
TEST(RateRequestPlannerTest, AsksOnlyForAnInstrumentTheAccountsBrokerLists)
{
    struct Case {
        const char *name;
        qint32 category;
        bool instrumentOuter;
        bool accountNormal;
        bool accountOuter;
        bool asks;
    };
    // The markets must match in both directions: a domestic account does not ask for an overseas
    // future, nor an overseas account for a domestic one.
    const Case cases[] = {
        {"domestic future, ready domestic account", InstrumentModel::Futures, false, true, false, true},
        {"option", InstrumentModel::Option, false, true, false, true},
        {"combination", InstrumentModel::Combination, false, true, false, true},
        {"continuous contract 888", InstrumentModel::ContinuousMain, false, true, false, false},
        {"other product class", InstrumentModel::OtherProductClass, false, true, false, false},
        {"account not logged in", InstrumentModel::Futures, false, false, false, false},
        {"overseas future, domestic account", InstrumentModel::Futures, true, true, false, false},
        {"overseas future, overseas account", InstrumentModel::Futures, true, true, true, true},
        {"domestic future, overseas account", InstrumentModel::Futures, false, true, true, false},
    };
    for (const Case &c : cases) {
        InstrumentModel instrument = rebar("rb2410");
        instrument.category = c.category;
        instrument.outer = c.instrumentOuter;
        EXPECT_EQ(RateRequestPlanner::asks(instrument, c.accountNormal, c.accountOuter), c.asks) << c.name;
        RateRequestPlanner::Account account{"1", c.accountNormal, {"CNY", 1.0}, c.accountOuter};
        // The same case goes through the rule alone and through the whole plan, so the two cannot
        // drift apart. With empty caches the rule alone decides between one entry and none.
        const auto plan = RateRequestPlanner::plan(instrument, {account}, {}, {});
        EXPECT_EQ(plan.margins.size(), c.asks ? 1 : 0) << c.name;
        EXPECT_EQ(plan.commissions.size(), c.asks ? 1 : 0) << c.name;
    }
}

TEST(RateRequestPlannerTest, AnswersFillTheirEntryOrMarkItFailed)
{
    QList<MarginRateCacheItem> margins =
        RateRequestPlanner::plan(rebar("rb2410"), {{"1", true, {}}, {"2", true, {}}}, {}, {}).margins;
    LOCInstrumentMarginRateModel rate;
    rate.longMarginRatioByMoney = 0.1;
    rate.shortMarginRatioByVolume = 5;
    // The answer goes to the entry of its own account, here the second, and the list is changed in
    // place.
    EXPECT_TRUE(RateRequestPlanner::applyMargin(margins, "2", "rb", &rate));
    EXPECT_EQ(margins.at(1).state, MarginRateCacheItem::Loaded);
    EXPECT_DOUBLE_EQ(margins.at(1).rate.longMarginRatioByMoney, 0.1);
    EXPECT_DOUBLE_EQ(margins.at(1).rate.shortMarginRatioByVolume, 5);
    // A null rate stands for a failed query. The result is false as it is for an account without
    // an entry, so only the state of the entry tells the two apart.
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
    // The same product is not enough here: a commission for rb2501 finds no entry, since the list
    // holds rb2410.
    EXPECT_FALSE(RateRequestPlanner::applyCommission(commissions, "1", "rb2501", &commission));
}

} // namespace
