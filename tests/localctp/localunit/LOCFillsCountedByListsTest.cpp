/*
 * Checks which fills of a trade list are already contained in an order list or a position list
 * that reports nothing but totals. The tests build fills by hand, pass them with the traded
 * volumes per order, or the open and close volumes per position, and compare the set of fill keys
 * that comes back. Fills are taken in list order until the next one no longer fits the total, so
 * the order of each fills list is part of its test. The average price test goes one step further
 * and feeds a set of counted keys back in together with the traded volumes.
 */
#include "localctp/localunit/LOCFillsCountedByLists.h"

#include <gtest/gtest.h>

namespace {

using Fill = LOCFillsCountedByLists::Fill;

// Callers pass qPrintable() results, which live only until the end of the calling expression, so
// the fields have to take the text over here. An order or position that a test does not use is
// passed as "".
Fill fillOf(const char *key, const char *order, const char *position, bool opens, int volume)
{
    Fill fill;
    fill.key = key;
    fill.order = order;
    fill.position = position;
    fill.opens = opens;
    fill.volume = volume;
    return fill;
}

QSet<QString> keys(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(name);
    return set;
}

TEST(LOCFillsCountedByListsTest, AnOrderListCountsEachOrdersFirstFillsUpToItsTradedVolume)
{
    // Two orders of one day with the same exchange id at two exchanges: each
    // counts its own fills only.
    const QString shfe = LOCFillsCountedByLists::exchangeOrderId("SHFE", "101");
    const QString dce = LOCFillsCountedByLists::exchangeOrderId("DCE", "101");
    EXPECT_NE(shfe, dce);
    // The two orders are interleaved so that a running total shared between them would show up.
    // SHFE 101 has fills of 1 and 2, DCE 101 has 2 and 1; "e" belongs to an order that no case
    // lists, so it must stay out throughout.
    const QList<Fill> fills{fillOf("a", qPrintable(shfe), "", true, 1), fillOf("b", qPrintable(dce), "", true, 2),
                            fillOf("c", qPrintable(shfe), "", true, 2), fillOf("d", qPrintable(dce), "", true, 1),
                            fillOf("e", "SHFE|202", "", true, 1)};
    struct Case
    {
        const char *name;
        QHash<QString, int> traded;
        QSet<QString> counted;
    };
    // In the third case SHFE has 2 traded: "a" takes 1, and "c" with 2 does not fit the 1 left.
    // DCE has 1 traded: "b" with 2 does not fit, and "d" stays out although its volume of 1 would,
    // because counting stops at the first fill that does not fit.
    const Case cases[] = {
        {"nothing traded yet", {{shfe, 0}, {dce, 0}}, {}},
        {"the first fill of each", {{shfe, 1}, {dce, 2}}, keys({"a", "b"})},
        {"inside a fill: it is not counted, nor the later ones", {{shfe, 2}, {dce, 1}}, keys({"a"})},
        {"all of them", {{shfe, 3}, {dce, 3}}, keys({"a", "b", "c", "d"})},
        {"an order the list does not hold counts nothing", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LOCFillsCountedByLists::countedByOrders(fills, c.traded), c.counted);
    }
}

TEST(LOCFillsCountedByListsTest, AListedOrdersAverageIsThatOfTheFillsItsListCountsWhenTheyAreAllOfThem)
{
    // Two orders of one day with the same exchange id at two exchanges.
    const QString shfe = LOCFillsCountedByLists::exchangeOrderId("SHFE", "101");
    const QString dce = LOCFillsCountedByLists::exchangeOrderId("DCE", "101");
    const auto priced = [](const char *key, const QString &order, int volume, double price) {
        Fill fill = fillOf(key, qPrintable(order), "", true, volume);
        fill.price = price;
        return fill;
    };
    const QList<Fill> fills{priced("a", shfe, 1, 3900.0), priced("b", dce, 2, 3000.0), priced("c", shfe, 3, 3910.0),
                            priced("d", dce, 1, 3006.0)};
    struct Case
    {
        const char *name;
        QHash<QString, int> traded;
        QSet<QString> counted;
        QHash<QString, double> prices;
    };
    // SHFE averages (3900 + 3 * 3910) / 4 = 3907.5 and DCE (2 * 3000 + 3006) / 3 = 3002. In the
    // third case SHFE lists 5 traded while its counted fills add up to 4, so it gets no entry
    // rather than an average over part of its volume.
    const Case cases[] = {
        {"each order's own fills, weighted by volume", {{shfe, 4}, {dce, 3}}, keys({"a", "b", "c", "d"}),
         {{shfe, (3900.0 + 3 * 3910.0) / 4}, {dce, (2 * 3000.0 + 3006.0) / 3}}},
        {"only the fills the list counts", {{shfe, 1}, {dce, 2}}, keys({"a", "b"}), {{shfe, 3900.0}, {dce, 3000.0}}},
        {"a fill the trade list lacks: no price", {{shfe, 5}, {dce, 3}}, keys({"a", "b", "c", "d"}),
         {{dce, (2 * 3000.0 + 3006.0) / 3}}},
        {"nothing traded", {{shfe, 0}, {dce, 0}}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHash<QString, double> prices = LOCFillsCountedByLists::tradedAveragePrices(fills, c.counted, c.traded);
        // The loop below looks up just the expected orders, so the size check is what catches a
        // price given to an order that should have none. The default of -1 makes a missing order
        // fail there.
        EXPECT_EQ(prices.keys().size(), c.prices.size());
        for (auto it = c.prices.cbegin(); it != c.prices.cend(); ++it)
            EXPECT_DOUBLE_EQ(prices.value(it.key(), -1.0), it.value()) << qPrintable(it.key());
    }
}

TEST(LOCFillsCountedByListsTest, APositionListCountsOpensAndClosesApartUpToTheDaysVolumes)
{
    const QString rbLong = LOCFillsCountedByLists::positionKey("rb2405", LOCTradeDirectionType_Buy);
    const QString rbShort = LOCFillsCountedByLists::positionKey("rb2405", LOCTradeDirectionType_Sell);
    EXPECT_NE(rbLong, rbShort);
    const QList<Fill> fills{fillOf("open1", "", qPrintable(rbLong), true, 2),
                            fillOf("close1", "", qPrintable(rbLong), false, 1),
                            fillOf("open2", "", qPrintable(rbLong), true, 1),
                            fillOf("short1", "", qPrintable(rbShort), true, 1),
                            fillOf("close2", "", qPrintable(rbLong), false, 2)};
    struct Case
    {
        const char *name;
        // Opened volume first, closed volume second.
        QHash<QString, QPair<int, int>> volumes;
        QSet<QString> counted;
    };
    // With {2, 1} for the long side, "open1" uses up the 2 opened and "close1" the 1 closed, so
    // "open2" and "close2" stay out. Raising the opened volume to 3 lets in "open2" alone, since
    // closes run against their own total.
    const Case cases[] = {
        {"before any fill", {{rbLong, {0, 0}}}, {}},
        {"after the first open and the first close", {{rbLong, {2, 1}}}, keys({"open1", "close1"})},
        {"opens of one side, not of the other", {{rbLong, {3, 1}}, {rbShort, {0, 0}}}, keys({"open1", "close1", "open2"})},
        {"all", {{rbLong, {3, 3}}, {rbShort, {1, 0}}}, keys({"open1", "close1", "open2", "short1", "close2"})},
        {"a position the list does not name", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LOCFillsCountedByLists::countedByPositions(fills, c.volumes), c.counted);
    }
}

} // namespace
