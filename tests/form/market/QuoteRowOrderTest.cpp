/*
 * Checks the functions that search and reorder the rows of the quote table, on small lists built
 * in memory. One group finds the row to jump to for a typed product code; the others sort in place
 * by text column, by a fetched snapshot, or with main contracts in front. Most sorting cases
 * contain equal keys or start out of order, so that stability and tie handling show in the result.
 */
#include "form/market/QuoteRowOrder.h"

#include "QuoteTestData.h"

#include <gtest/gtest.h>

namespace {

QuoteTableRow rowOf(const QString &id, const QString &productID, const QString &exchange)
{
    return QuoteTableRow{0, quoteTestInstrument(id, productID, exchange), InstrumentQuoteModel()};
}

TEST(QuoteRowOrderTest, FindProductMatchesProductsAndCombinations)
{
    // Expected results are indexes into this list, so its order is part of the test. For "a", row
    // 0 wins over the exact product in row 2 because it comes earlier.
    const QList<QuoteTableRow> rows = {
        rowOf("SP a2409&a2501", "SP a&a", "DCE"),
        rowOf("SPD SR409&SR501", "SPD SR&SR", "CZCE"),
        rowOf("a2409", "a", "DCE"),
        rowOf("ag2412", "ag", "SHFE"),
        rowOf("IPS ag&au", "IPS AGAU&X", "SHFE"),
    };
    struct Case
    {
        QString code;
        int row;
    };
    const Case cases[] = {
        {"a", 0},      // a combination of a lower-case product outside CZCE comes first
        {"ag", 3},     // exact product
        {"sr", 1},     // CZCE combinations hold the upper-cased code
        {"SR", 1},
        {"AG_AU", 4},  // "_": the bare code within the upper-cased product
        {"cu", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuoteRowOrder::findProduct(rows, c.code), c.row) << c.code.toStdString();
}

TEST(QuoteRowOrderTest, TextSortsAreStableAndByIdForTheNameColumn)
{
    QList<QuoteTableRow> rows = {rowOf("b2", "b", "DCE"), rowOf("a1", "a", "DCE"), rowOf("c3", "c", "DCE")};
    rows[0].instrument.instrumentName = "A";
    rows[0].instrument.expireDate = "20270101";
    rows[1].instrument.expireDate = "20270101";
    rows[2].instrument.expireDate = "20260101";
    ASSERT_TRUE(QuoteRowOrder::sortByText(rows, 0, Qt::AscendingOrder));
    EXPECT_EQ(rows.at(0).instrument.instrumentID, "a1");
    // The previous sort left a1, b2, c3. Both 20270101 rows tie and stay as they were, while c3
    // with 20260101 goes last; reversing an ascending result would have put b2 before a1.
    ASSERT_TRUE(QuoteRowOrder::sortByText(rows, 17, Qt::DescendingOrder));
    // Equal expiry dates keep their order.
    EXPECT_EQ(rows.at(0).instrument.instrumentID, "a1");
    EXPECT_EQ(rows.at(1).instrument.instrumentID, "b2");
    EXPECT_EQ(rows.at(2).instrument.instrumentID, "c3");
    // Column 2 is not a text column here, so the function declines it; the snapshot test below
    // orders by that column.
    EXPECT_FALSE(QuoteRowOrder::sortByText(rows, 2, Qt::AscendingOrder));
}

TEST(QuoteRowOrderTest, SnapshotOrderPutsOuterRowsFirstOnEqualKeys)
{
    QList<QuoteTableRow> rows = {rowOf("rb2501", "rb", "SHFE"), rowOf("CL2501.NYMEX", "CL.NYMEX", "NYMEX")};
    // Outer pairs come first from the fetcher.
    const QuoteSnapshotFetcher::Pairs pairs = {{"CL2501.NYMEX", quoteTestQuote("CL2501.NYMEX", 70)},
                                                {"rb2501", quoteTestQuote("rb2501", 70)}};
    // Both prices are 70, so the order of the pairs decides: ascending follows it and descending
    // reverses it.
    QuoteRowOrder::applySnapshotOrder(rows, pairs, 2, Qt::AscendingOrder);
    EXPECT_EQ(rows.at(0).instrument.instrumentID, "CL2501.NYMEX");
    QuoteRowOrder::applySnapshotOrder(rows, pairs, 2, Qt::DescendingOrder);
    EXPECT_EQ(rows.at(0).instrument.instrumentID, "rb2501");
    // Applying the order also fills each row's quote from its pair.
    EXPECT_EQ(rows.at(0).quote.lastPrice, 70);
}

TEST(QuoteRowOrderTest, MainContractsFirst)
{
    QList<QuoteTableRow> rows = {rowOf("b1", "b", "DCE"), rowOf("a1", "a", "DCE"), rowOf("c1", "c", "DCE")};
    QMap<QString, InstrumentModel> mains;
    mains.insert("c1", rows.at(2).instrument);
    // c1 moves to the front as the only main contract, and the remaining b1 and a1 are put in ID
    // order.
    QuoteRowOrder::sortMainFirst(rows, mains);
    EXPECT_EQ(rows.at(0).instrument.instrumentID, "c1");
    EXPECT_EQ(rows.at(1).instrument.instrumentID, "a1");
}

} // namespace
