/*
 * Pins how mergeQuote folds an incoming quote into a held one, and the markers a default quote
 * uses for absent values. Tests start from knownQuote, change what they study in the incoming
 * quote, merge, and compare with the value held before. The instrument id selects between two
 * rules, one for ordinary instruments and one for combinations. The field lists let one loop apply
 * a check to many prices or volumes.
 */
#include "model/InstrumentQuoteModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using PriceField = float InstrumentQuoteModel::*;
using VolumeField = qint32 InstrumentQuoteModel::*;

// Pointers to members let one loop read or write the same field in different quotes. Fields listed
// here must follow the rule in PriceMergeTest, so a price whose merge rule changes has to leave
// this list. The static vector is built once and outlives every caller's reference.
const std::vector<PriceField> &mergedPrices()
{
    static const std::vector<PriceField> fields = {
        &InstrumentQuoteModel::openPrice,          &InstrumentQuoteModel::highestPrice,
        &InstrumentQuoteModel::lowestPrice,        &InstrumentQuoteModel::code6Price,
        &InstrumentQuoteModel::lastPrice,          &InstrumentQuoteModel::preClosePrice,
        &InstrumentQuoteModel::preSettlementPrice, &InstrumentQuoteModel::settlementPrice,
        &InstrumentQuoteModel::upperLimitPrice,    &InstrumentQuoteModel::lowerLimitPrice,
        &InstrumentQuoteModel::bidPrice1,          &InstrumentQuoteModel::askPrice1,
    };
    return fields;
}

// Bid and ask levels two to five. They share the 1e8 default with the merged prices, but
// mergeQuote is expected to leave them as they were.
const std::vector<PriceField> &deeperPrices()
{
    static const std::vector<PriceField> fields = {
        &InstrumentQuoteModel::bidPrice2, &InstrumentQuoteModel::askPrice2,
        &InstrumentQuoteModel::bidPrice3, &InstrumentQuoteModel::askPrice3,
        &InstrumentQuoteModel::bidPrice4, &InstrumentQuoteModel::askPrice4,
        &InstrumentQuoteModel::bidPrice5, &InstrumentQuoteModel::askPrice5,
    };
    return fields;
}

// Unlike mergedPrices, this list mixes volumes that merge with ones that do not. It serves for
// filling and comparing whole quotes; which volume merges when is spelled out row by row in the
// VolumeMergeTest table.
const std::vector<VolumeField> &allVolumes()
{
    static const std::vector<VolumeField> fields = {
        &InstrumentQuoteModel::volume,         &InstrumentQuoteModel::openInterest,
        &InstrumentQuoteModel::buyVolume,      &InstrumentQuoteModel::sellVolume,
        &InstrumentQuoteModel::preOpenInterest, &InstrumentQuoteModel::bidVolume1,
        &InstrumentQuoteModel::askVolume1,     &InstrumentQuoteModel::bidVolume2,
        &InstrumentQuoteModel::askVolume2,     &InstrumentQuoteModel::bidVolume3,
        &InstrumentQuoteModel::askVolume3,     &InstrumentQuoteModel::bidVolume4,
        &InstrumentQuoteModel::askVolume4,     &InstrumentQuoteModel::bidVolume5,
        &InstrumentQuoteModel::askVolume5,
    };
    return fields;
}

// The id is the only thing that tells mergeQuote which rule applies, since knownQuote fills all
// other fields alike for both.
const QString ordinaryId = QStringLiteral("rb2405");
const QString combinationId = QStringLiteral("SP rb2405&rb2410");

// A quote with every field known, so that a merge that takes or keeps a value
// is visible.
InstrumentQuoteModel knownQuote(const QString &id)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = id;
    quote.updateTime = 93000;
    quote.clearFlag = 0;
    quote.date = QStringLiteral("20240105");
    // Each price gets its own value: merged prices run from 100 to 111 and deeper ones from 112 to
    // 119. A merge that writes to the wrong price field therefore shows up.
    float price = 100.0f;
    for (PriceField f : mergedPrices())
        quote.*f = price++;
    for (PriceField f : deeperPrices())
        quote.*f = price++;
    // The fifteen volumes run from 10 to 24. Incoming values in the merge tables stay outside that
    // range, as otherwise a taken value could look the same as a kept one.
    qint32 volume = 10;
    for (VolumeField f : allVolumes())
        quote.*f = volume++;
    quote.turnover = 5000.0;
    return quote;
}

} // namespace

TEST(InstrumentQuoteModelTest, DefaultHoldsTheAbsentMarkers)
{
    const InstrumentQuoteModel quote;
    EXPECT_TRUE(quote.instrumentID.isEmpty());
    EXPECT_EQ(quote.clearFlag, 0);
    EXPECT_EQ(quote.updateTime, -1);
    // The absent date is a one-character string, not an empty one, so isEmpty() on it is false.
    EXPECT_EQ(quote.date, QString(QChar(0xFFFF)));
    for (PriceField f : mergedPrices())
        EXPECT_EQ(quote.*f, 1e8f);
    for (PriceField f : deeperPrices())
        EXPECT_EQ(quote.*f, 1e8f);
    for (VolumeField f : allVolumes())
        EXPECT_EQ(quote.*f, -1);
    EXPECT_EQ(quote.turnover, -1.0);

    // The marker's bit pattern is what the server and the display rules expect.
    const float marker = quote.lastPrice;
    // memcpy reads the float's bits without breaking the aliasing rules. 1e8 is exactly
    // representable as a float, so comparing with == above is exact too.
    quint32 bits = 0;
    std::memcpy(&bits, &marker, sizeof bits);
    EXPECT_EQ(bits, 0x4CBEBC20u);
}

struct PriceMergeCase
{
    // Used as the suffix of the generated test name, so it must be unique within the table and
    // hold only characters googletest accepts in names.
    const char *name;
    bool combination;
    // Floats just below 1e8 are 8 apart, so 99999992 is the largest value under the absent marker
    // and tests the boundary as closely as a float allows.
    float incoming;
    bool taken;
};

class PriceMergeTest : public testing::TestWithParam<PriceMergeCase>
{
};

TEST_P(PriceMergeTest, EveryLevelOnePriceFollowsTheRule)
{
    const PriceMergeCase &c = GetParam();
    const QString id = c.combination ? combinationId : ordinaryId;
    // Both quotes are rebuilt for each price and differ in that one field only, so an earlier
    // merge cannot influence a later check.
    for (PriceField f : mergedPrices()) {
        InstrumentQuoteModel mine = knownQuote(id);
        const float before = mine.*f;
        InstrumentQuoteModel other = knownQuote(id);
        other.*f = c.incoming;
        // The result is true even in the rows where the price is refused, so it does not tell
        // whether a price changed.
        EXPECT_TRUE(mine.mergeQuote(other));
        EXPECT_EQ(mine.*f, c.taken ? c.incoming : before);
    }
}

// Ordinary prices are taken only when real: an absent 1e8 never wipes a known
// price. Combination prices (spreads) may be zero or negative.
INSTANTIATE_TEST_SUITE_P(
    Table, PriceMergeTest,
    testing::Values(PriceMergeCase{"OrdinaryReal", false, 3500.5f, true},
                    PriceMergeCase{"OrdinaryJustBelowAbsent", false, 99999992.0f, true},
                    PriceMergeCase{"OrdinaryAbsent", false, 1e8f, false},
                    PriceMergeCase{"OrdinaryAboveAbsent", false, 2e8f, false},
                    PriceMergeCase{"OrdinaryZero", false, 0.0f, false},
                    PriceMergeCase{"OrdinaryNegative", false, -3.5f, false},
                    PriceMergeCase{"CombinationReal", true, 12.0f, true},
                    PriceMergeCase{"CombinationNegative", true, -3.5f, true},
                    PriceMergeCase{"CombinationZero", true, 0.0f, true},
                    PriceMergeCase{"CombinationJustBelowAbsent", true, 99999992.0f, true},
                    PriceMergeCase{"CombinationAbsent", true, 1e8f, false}),
    [](const testing::TestParamInfo<PriceMergeCase> &info) { return info.param.name; });

struct VolumeMergeCase
{
    const char *name;
    bool combination;
    // Volumes do not share one rule as the prices do, so each row names its own field.
    VolumeField field;
    qint32 incoming;
    bool taken;
};

class VolumeMergeTest : public testing::TestWithParam<VolumeMergeCase>
{
};

TEST_P(VolumeMergeTest, VolumeFollowsTheRule)
{
    const VolumeMergeCase &c = GetParam();
    const QString id = c.combination ? combinationId : ordinaryId;
    InstrumentQuoteModel mine = knownQuote(id);
    const qint32 before = mine.*c.field;
    InstrumentQuoteModel other = knownQuote(id);
    // The member access binds tighter than .*, so this reads as other.*(c.field).
    other.*c.field = c.incoming;
    mine.mergeQuote(other);
    EXPECT_EQ(mine.*c.field, c.taken ? c.incoming : before);
}

// Ordinary quotes take 0 as a real volume and refuse only the -1 marker. Combinations take buy,
// sell and level-one volumes but keep their volume, open interest and previous open interest. They
// also have an upper bound: 99999998 is taken and 99999999 is not. Deeper levels stay as they were
// under both rules.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeMergeTest,
    testing::Values(
        VolumeMergeCase{"OrdinaryVolumeZero", false, &InstrumentQuoteModel::volume, 0, true},
        VolumeMergeCase{"OrdinaryVolumeAbsent", false, &InstrumentQuoteModel::volume, -1, false},
        VolumeMergeCase{"OrdinaryOpenInterest", false, &InstrumentQuoteModel::openInterest, 777, true},
        VolumeMergeCase{"OrdinaryPreOpenInterest", false, &InstrumentQuoteModel::preOpenInterest, 5, true},
        VolumeMergeCase{"OrdinaryBuyVolume", false, &InstrumentQuoteModel::buyVolume, 8, true},
        VolumeMergeCase{"OrdinarySellVolumeAbsent", false, &InstrumentQuoteModel::sellVolume, -1, false},
        VolumeMergeCase{"OrdinaryBidVolume1", false, &InstrumentQuoteModel::bidVolume1, 3, true},
        VolumeMergeCase{"OrdinaryAskVolume1Absent", false, &InstrumentQuoteModel::askVolume1, -1, false},
        VolumeMergeCase{"OrdinaryLevelTwoNeverMerged", false, &InstrumentQuoteModel::bidVolume2, 9, false},
        VolumeMergeCase{"CombinationBuyVolume", true, &InstrumentQuoteModel::buyVolume, 0, true},
        VolumeMergeCase{"CombinationSellVolumeAbsent", true, &InstrumentQuoteModel::sellVolume, -1, false},
        VolumeMergeCase{"CombinationBidVolumeLargest", true, &InstrumentQuoteModel::bidVolume1, 99999998, true},
        VolumeMergeCase{"CombinationAskVolumeTooLarge", true, &InstrumentQuoteModel::askVolume1, 99999999, false},
        VolumeMergeCase{"CombinationVolumeUnchanged", true, &InstrumentQuoteModel::volume, 50, false},
        VolumeMergeCase{"CombinationOpenInterestUnchanged", true, &InstrumentQuoteModel::openInterest, 50, false},
        VolumeMergeCase{"CombinationPreOpenInterestUnchanged", true, &InstrumentQuoteModel::preOpenInterest, 50, false},
        VolumeMergeCase{"CombinationLevelFiveNeverMerged", true, &InstrumentQuoteModel::askVolume5, 9, false}),
    [](const testing::TestParamInfo<VolumeMergeCase> &info) { return info.param.name; });

struct TurnoverCase
{
    bool combination;
    double incoming;
    // Turnover after the merge; 5000.0 is what knownQuote sets, so it means the incoming value was
    // refused.
    double expected;
};

TEST(InstrumentQuoteModelTest, TurnoverTakenOnlyWhenPositiveForOrdinaryInstruments)
{
    // Zero counts as absent here, unlike an ordinary volume of 0. A combination keeps its turnover
    // even when a positive one such as 12345.5 comes in.
    const TurnoverCase cases[] = {
        {false, 12345.5, 12345.5}, {false, 0.0, 5000.0}, {false, -1.0, 5000.0},
        {true, 12345.5, 5000.0},   {true, -1.0, 5000.0},
    };
    for (const TurnoverCase &c : cases) {
        const QString id = c.combination ? combinationId : ordinaryId;
        InstrumentQuoteModel mine = knownQuote(id);
        InstrumentQuoteModel other = knownQuote(id);
        other.turnover = c.incoming;
        mine.mergeQuote(other);
        EXPECT_EQ(mine.turnover, c.expected) << c.combination << " " << c.incoming;
    }
}

TEST(InstrumentQuoteModelTest, MergingADefaultQuoteChangesOnlyTimeAndClearFlag)
{
    for (const QString &id : {ordinaryId, combinationId}) {
        InstrumentQuoteModel mine = knownQuote(id);
        // knownQuote leaves the flag at 0, the same as a default quote, so it is raised first to
        // make the overwrite visible.
        mine.clearFlag = 1;
        const InstrumentQuoteModel before = mine;
        mine.mergeQuote(InstrumentQuoteModel());

        // Time and clear flag are copied without a check for absence: 93000 gives way to the
        // default's -1.
        EXPECT_EQ(mine.updateTime, -1) << id.toStdString();
        EXPECT_EQ(mine.clearFlag, 0) << id.toStdString();
        EXPECT_EQ(mine.instrumentID, id);
        EXPECT_EQ(mine.date, before.date);
        for (PriceField f : mergedPrices())
            EXPECT_EQ(mine.*f, before.*f) << id.toStdString();
        for (VolumeField f : allVolumes())
            EXPECT_EQ(mine.*f, before.*f) << id.toStdString();
        EXPECT_EQ(mine.turnover, before.turnover);
    }
}

TEST(InstrumentQuoteModelTest, DateAndDeeperLevelsAreNeverMerged)
{
    InstrumentQuoteModel mine = knownQuote(ordinaryId);
    const InstrumentQuoteModel before = mine;
    InstrumentQuoteModel other = knownQuote(ordinaryId);
    other.date = QStringLiteral("20240108");
    // 4321 would be taken as a level-one price, so a field that keeps its old value shows that the
    // level decides and not the number.
    for (PriceField f : deeperPrices())
        other.*f = 4321.0f;
    mine.mergeQuote(other);
    EXPECT_EQ(mine.date, before.date);
    for (PriceField f : deeperPrices())
        EXPECT_EQ(mine.*f, before.*f);
}

TEST(InstrumentQuoteModelTest, InstrumentIdTakenOnlyWhenEmpty)
{
    InstrumentQuoteModel named = knownQuote(ordinaryId);
    InstrumentQuoteModel other = knownQuote(QStringLiteral("ag2406"));
    other.updateTime = 101500;
    other.clearFlag = 1;
    // The ids differ, yet time and flag are still taken. mergeQuote does not refuse a quote of
    // another instrument, so the caller has to pair them.
    named.mergeQuote(other);
    EXPECT_EQ(named.instrumentID, ordinaryId);
    EXPECT_EQ(named.updateTime, 101500);
    EXPECT_EQ(named.clearFlag, 1);

    // The id taken decides the branch: a combination's negative spread is kept.
    InstrumentQuoteModel empty;
    InstrumentQuoteModel spread = knownQuote(combinationId);
    spread.lastPrice = -3.5f;
    // The id has to be taken before the prices are merged. If the rule were chosen while the id
    // was still empty, -3.5 would be refused as an ordinary price and lastPrice would stay at 1e8.
    empty.mergeQuote(spread);
    EXPECT_EQ(empty.instrumentID, combinationId);
    EXPECT_EQ(empty.lastPrice, -3.5f);
}
