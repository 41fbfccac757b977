/*
 * Checks how many decimals a price is written with, and the text that results. The count comes
 * from the records passed in or, when only an instrument ID is given, from the installed
 * InstrumentDirectory. That directory is shared state set by a static call, so the lookup test
 * installs its own table and takes it out again before it ends.
 */
#include "model/PriceText.h"

#include "model/InstrumentModel.h"
#include "model/ProductModel.h"
#include "util/InstrumentDirectory.h"

#include "support/TableInstrumentDirectory.h"

#include <gtest/gtest.h>

namespace {

InstrumentModel instrument(const QString &id, double tick, int decimals)
{
    InstrumentModel model;
    model.instrumentID = id;
    model.priceTick = tick;
    model.tickDecimals = quint8(decimals);
    return model;
}

ProductModel product(const QString &id, int decimals)
{
    ProductModel model;
    model.productID = id;
    model.tickDecimals = quint8(decimals);
    return model;
}

// The instrument's tick decides, then its product's, then three.
TEST(PriceText, DecimalsComeFromTheTick)
{
    // T2406 has 3 decimals against its product's 2, so the 3 shows that the instrument wins; x has
    // a tick of 0, which hands the choice to the product's 4.
    const struct
    {
        const char *name;
        InstrumentModel instrument;
        ProductModel product;
        int expected;
    } cases[] = {{"T2406 at 0.005", instrument("T2406", 0.005, 3), product("T", 2), 3},
                 {"IF2402 at 0.2", instrument("IF2402", 0.2, 1), product("IF", 1), 1},
                 {"rb2405 at 1", instrument("rb2405", 1, 0), product("rb", 0), 0},
                 {"no tick: the product's", instrument("x", 0, 0), product("x", 4), 4},
                 {"nothing known", InstrumentModel(), ProductModel(), PriceText::kUnknownDecimals}};
    for (const auto &c : cases)
        EXPECT_EQ(PriceText::decimals(c.instrument, c.product), c.expected) << c.name;
}

TEST(PriceText, AveragesKeepTwoDecimalsAtLeast)
{
    // The first number is the price's decimals, the second the average's: the larger of the first
    // and 2.
    const int cases[][2] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(PriceText::averageDecimals(c[0]), c[1]) << c[0];
}

// Texts written without a record at hand look the instrument up.
TEST(PriceText, TextsThroughTheInstrumentDirectory)
{
    TableInstrumentDirectory directory;
    InstrumentDirectory::Entry bond;
    bond.instrumentID = "T2406";
    bond.tickDecimals = 3;
    directory.entries.insert(bond.instrumentID, bond);
    InstrumentDirectory::Entry rebar;
    rebar.instrumentID = "rb2405";
    rebar.tickDecimals = 0;
    directory.entries.insert(rebar.instrumentID, rebar);
    InstrumentDirectory::install(&directory);
    EXPECT_EQ(PriceText::of("T2406", 102.205), "102.205");
    EXPECT_EQ(PriceText::of("T2406", 101.85), "101.850");
    EXPECT_EQ(PriceText::of("rb2405", 3520), "3520");
    // An unlisted ID gets no padding, unlike 101.85 for T2406 above.
    EXPECT_EQ(PriceText::of("unknown", 3386.4), "3386.4");
    EXPECT_EQ(PriceText::decimals("unknown"), PriceText::kUnknownDecimals);
    // The table is a local of this test, so its pointer must not stay installed after the test
    // returns.
    InstrumentDirectory::install(nullptr);
    EXPECT_EQ(PriceText::of("T2406", 102.205), "102.205");
    EXPECT_EQ(PriceText::of("T2406", 12345678), "12345678");
    EXPECT_EQ(PriceText::fixed(1234567.5, 1), "1234567.5");
}

} // namespace
