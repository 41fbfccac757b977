/*
 * Pins down how raw quote numbers become the text and tone of the snapshot panel. Prices and
 * changes run through tables of cases, each giving the input with its expected text and tone,
 * while counts, the bid share and the colours are checked one by one. No widget or manager is
 * involved, so a failure here points at the formatting functions themselves.
 */
#include "form/market/QuoteSnapshotFormat.h"

#include <gtest/gtest.h>

namespace {
using Tone = QuoteSnapshotFormat::Tone;
// A float near 1e8 can only step by 8, so the 99999999.0f in the price table rounds to this same
// value.
const float kAbsent = 1e8f;

// The first two cases bracket the tolerance: a difference of 0.00005 still counts as flat, one of
// 0.0002 does not. Zero means absent for a plain instrument, while a combination may go below
// zero. A missing settlement takes away only the colour, not the price.
TEST(QuoteSnapshotFormatTest, PricesTextAndTone)
{
    struct Case
    {
        const char *name;
        float price;
        float settlement;
        bool combination;
        int decimals;
        QString text;
        Tone tone;
    } cases[] = {
        {"equal within tolerance is flat", 100.00005f, 100.0f, false, 2, "100.00", Tone::Flat},
        {"0.0002 above is up", 100.0002f, 100.0f, false, 4, "100.0002", Tone::Up},
        {"below is down", 99.5f, 100.0f, false, 1, "99.5", Tone::Down},
        {"plain zero is absent", 0.0f, 100.0f, false, 2, "-", Tone::Absent},
        {"absent marker is grey, not red", kAbsent, 100.0f, false, 2, "-", Tone::Absent},
        {"combination with its decimals", 12.35f, 10.0f, true, 2, "12.35", Tone::Up},
        {"combination may be negative", -3.5f, -1.0f, true, 2, "-3.50", Tone::Down},
        {"a bond future's third decimal", 102.205f, 102.0f, false, 3, "102.205", Tone::Up},
        {"combination at the bound is absent", 99999999.0f, 1.0f, true, 2, "-", Tone::Absent},
        {"no settlement: shown, uncoloured", 3500.0f, kAbsent, false, 0, "3500", Tone::Flat},
        {"zero settlement: shown, uncoloured", 3500.0f, 0.0f, false, 0, "3500", Tone::Flat},
        {"decimals above 10 are clamped", 1.5f, 1.0f, false, 99, "1.5000000000", Tone::Up},
        {"negative decimals are clamped", 1.5f, 1.0f, false, -4, "2", Tone::Up},
    };
    for (const Case &c : cases) {
        // Puts the case's name into a failure message, which would otherwise show only the values.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteSnapshotFormat::price(c.price, c.settlement, c.combination, c.decimals),
                  (QuoteSnapshotFormat::Value{c.text, c.tone}));
    }
}

// The change follows the given decimals but the percentage keeps two: 96.3 against 100 is -3.7,
// shown as -4 with zero decimals, next to -3.70%. If either price is absent or the settlement is
// zero, both texts are a dash.
TEST(QuoteSnapshotFormatTest, ChangeAndPercent)
{
    struct Case
    {
        const char *name;
        float last;
        float settlement;
        int decimals;
        QString change;
        QString percent;
        Tone tone;
    } cases[] = {
        {"two decimals", 103.5f, 100.0f, 2, "3.50", "3.50%", Tone::Up},
        {"zero decimals round", 96.3f, 100.0f, 0, "-4", "-3.70%", Tone::Down},
        {"unchanged", 100.0f, 100.0f, 1, "0.0", "0.00%", Tone::Flat},
        {"before the first trade", kAbsent, 100.0f, 2, "-", "-", Tone::Absent},
        {"without a settlement", 100.0f, kAbsent, 2, "-", "-", Tone::Absent},
        {"zero settlement", 100.0f, 0.0f, 2, "-", "-", Tone::Absent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QuoteSnapshotFormat::Value change = QuoteSnapshotFormat::change(c.last, c.settlement, false, c.decimals);
        const QuoteSnapshotFormat::Value percent = QuoteSnapshotFormat::changePercent(c.last, c.settlement, false);
        EXPECT_EQ(change.text, c.change);
        EXPECT_EQ(percent.text, c.percent);
        EXPECT_EQ(change.tone, c.tone);
        EXPECT_EQ(percent.tone, c.tone);
    }
    // A settlement too close to 0 to divide by still gives the change.
    EXPECT_EQ(QuoteSnapshotFormat::change(0.5f, 0.0005f, true, 2).text, "0.50");
    // The change is 0.5 - 0.0005 = 0.4995, shown as 0.50, and the percentage has its own marker of
    // two dashes, unlike the single dash for absent prices.
    EXPECT_EQ(QuoteSnapshotFormat::changePercent(0.5f, 0.0005f, true).text, "--");
}

TEST(QuoteSnapshotFormatTest, CountsAndVolumeBar)
{
    EXPECT_EQ(QuoteSnapshotFormat::levelVolume(-1), "--");
    EXPECT_EQ(QuoteSnapshotFormat::levelVolume(7), "7");
    EXPECT_EQ(QuoteSnapshotFormat::openInterest(-1, true), "--");
    EXPECT_EQ(QuoteSnapshotFormat::openInterest(-1, false), "-");
    EXPECT_EQ(QuoteSnapshotFormat::openInterest(12, false), "12");
    EXPECT_EQ(QuoteSnapshotFormat::volume(99999999, true), "--");
    EXPECT_EQ(QuoteSnapshotFormat::volume(99999999, false), "99999999");
    EXPECT_EQ(QuoteSnapshotFormat::volume(-1, false), "--");

    // The share is the bid part of both volumes in whole percent: 1 of 3 gives 33. An absent side
    // or an empty book gives -1, which keeps it apart from a true 0%.
    EXPECT_EQ(QuoteSnapshotFormat::bidShare(30, 10), 75);
    EXPECT_EQ(QuoteSnapshotFormat::bidShare(1, 2), 33);
    EXPECT_EQ(QuoteSnapshotFormat::bidShare(0, 0), -1);
    EXPECT_EQ(QuoteSnapshotFormat::bidShare(-1, 10), -1);
    EXPECT_EQ(QuoteSnapshotFormat::bidShare(10, -1), -1);
    // The two volumes add up to 4000000000, more than a 32-bit int holds, so the sum has to be
    // taken in a wider type.
    EXPECT_EQ(QuoteSnapshotFormat::bidShare(2000000000, 2000000000), 50);
}

TEST(QuoteSnapshotFormatTest, Colours)
{
    EXPECT_EQ(QuoteSnapshotFormat::colour(Tone::Up), QColor(255, 0, 0));
    EXPECT_EQ(QuoteSnapshotFormat::colour(Tone::Down), QColor(85, 255, 0));
    EXPECT_EQ(QuoteSnapshotFormat::colour(Tone::Flat), QColor(255, 255, 255));
    EXPECT_EQ(QuoteSnapshotFormat::colour(Tone::Absent), QColor(160, 160, 160));
}
} // namespace
