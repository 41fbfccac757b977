#include "localCondOrder/manager/PriceCondWorkingList.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

LocalPriceCondOrderModel order(int id, const char *instrument)
{
    LocalPriceCondOrderModel model;
    model.id = id;
    model.accountId = QStringLiteral("1");
    model.instrumentId = QString::fromLatin1(instrument);
    model.compareCond = 1;
    model.basePriceCond = 3400;
    return model;
}

QList<int> ids(const PriceCondWorkingList &list)
{
    QList<int> result;
    for (const LocalPriceCondOrderModel &model : list.orders())
        result.append(model.id);
    return result;
}

} // namespace

// Taking an order out leaves the other orders where they were (no count
// of the list afresh), finds it nowhere any more, and ends its
// instrument's use with the last order of it; the holes close up once
// they are half the list, in list order.
TEST(PriceCondWorkingListTest, TakingOutKeepsTheOtherPositions)
{
    PriceCondWorkingList list;
    for (int id = 1; id <= 100; ++id)
        list.append(order(id, id == 100 ? "cu2301" : "rb2405"));
    list.takeOut(list.indexOf(10));
    EXPECT_EQ(list.indexOf(10), -1);
    EXPECT_EQ(list.indexOf(11), 10);
    EXPECT_EQ(list.at(10).id, 11);
    EXPECT_EQ(list.positionsOf(QStringLiteral("rb2405")).size(), 98);
    EXPECT_FALSE(list.positionsOf(QStringLiteral("rb2405")).contains(9));
    list.takeOut(list.indexOf(100));
    EXPECT_FALSE(list.usesInstrument(QStringLiteral("cu2301")));

    // A quote never finds a hole among the orders it may change.
    InstrumentQuoteModel quote;
    quote.instrumentID = QStringLiteral("rb2405");
    quote.lastPrice = 3300;
    quote.bidPrice1 = InstrumentQuoteModel::absentPrice;
    quote.askPrice1 = InstrumentQuoteModel::absentPrice;
    for (int position : list.candidates(quote, 1.0))
        EXPECT_FALSE(PriceCondWorkingList::isHole(list.at(position))) << position;

    // Not yet half the list: nothing moves.
    list.compact();
    EXPECT_EQ(list.size(), 100);
    for (int id = 20; id < 70; ++id)
        list.takeOut(list.indexOf(id));
    list.compact();
    EXPECT_EQ(list.size(), 48);
    QList<int> expected;
    for (int id = 1; id < 100; ++id) {
        if (id != 10 && (id < 20 || id >= 70))
            expected.append(id);
    }
    EXPECT_EQ(ids(list), expected);
    EXPECT_EQ(list.indexOf(70), 18);
    EXPECT_EQ(list.positionsOf(QStringLiteral("rb2405")).size(), 48);
    EXPECT_EQ(list.candidates(quote, 1.0).size(), 48);
}

// An order moved to another instrument is found under its new one only.
TEST(PriceCondWorkingListTest, ReplacingMovesTheInstrument)
{
    PriceCondWorkingList list;
    list.append(order(1, "rb2405"));
    list.append(order(2, "rb2405"));
    list.replace(0, order(1, "IF2501"));
    EXPECT_EQ(list.positionsOf(QStringLiteral("rb2405")), QVector<int>{1});
    EXPECT_EQ(list.positionsOf(QStringLiteral("IF2501")), QVector<int>{0});
}

// The holes an instrument's orders leave go with its last order: the
// instrument is then no longer used (its registration ends), and an order
// of it added or moved to it later is its only one.
TEST(PriceCondWorkingListTest, AnInstrumentsHolesGoWithItsLastOrder)
{
    PriceCondWorkingList list;
    list.append(order(1, "rb2405"));
    list.append(order(2, "rb2405"));
    list.append(order(3, "cu2301"));
    list.takeOut(list.indexOf(1));
    EXPECT_EQ(list.positionsOf(QStringLiteral("rb2405")), QVector<int>{1});
    EXPECT_TRUE(list.usesInstrument(QStringLiteral("rb2405")));
    list.takeOut(list.indexOf(2));
    EXPECT_FALSE(list.usesInstrument(QStringLiteral("rb2405")));
    EXPECT_TRUE(list.positionsOf(QStringLiteral("rb2405")).isEmpty());

    list.append(order(4, "rb2405"));
    EXPECT_EQ(list.positionsOf(QStringLiteral("rb2405")), QVector<int>{3});
    list.replace(list.indexOf(3), order(3, "rb2405"));
    EXPECT_EQ(list.positionsOf(QStringLiteral("rb2405")), (QVector<int>{2, 3}));
    EXPECT_FALSE(list.usesInstrument(QStringLiteral("cu2301")));

    InstrumentQuoteModel quote;
    quote.instrumentID = QStringLiteral("rb2405");
    quote.lastPrice = 3300;
    quote.bidPrice1 = InstrumentQuoteModel::absentPrice;
    quote.askPrice1 = InstrumentQuoteModel::absentPrice;
    EXPECT_EQ(list.candidates(quote, 1.0), (QVector<int>{2, 3}));
}

// The other half of a stop pair is found by its pair, wherever the list has
// moved it (holes closed up), and no longer once it was taken out or given
// another pair.
TEST(PriceCondWorkingListTest, TheOtherHalfOfAPairIsFoundByItsPair)
{
    const QUuid pair = QUuid::createUuid();
    const auto half = [&](int id, int compareCond) {
        LocalPriceCondOrderModel model = order(id, "rb2405");
        model.isStopLossProfit = 1;
        model.stopLossProfitOrderId = pair;
        model.compareCond = compareCond;
        return model;
    };
    PriceCondWorkingList list;
    for (int id = 1; id <= 40; ++id)
        list.append(order(id, "rb2405"));
    list.append(half(41, 1));
    list.append(half(42, 0));
    EXPECT_EQ(list.otherHalfOf(half(41, 1)), list.indexOf(42));
    EXPECT_EQ(list.otherHalfOf(half(42, 0)), list.indexOf(41));
    EXPECT_EQ(list.otherHalfOf(order(7, "rb2405")), -1);

    for (int id = 1; id <= 40; ++id)
        list.takeOut(list.indexOf(id));
    list.compact();
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list.otherHalfOf(half(41, 1)), 1);

    LocalPriceCondOrderModel unpaired = half(42, 0);
    unpaired.stopLossProfitOrderId = QUuid::createUuid();
    list.replace(list.indexOf(42), unpaired);
    EXPECT_EQ(list.otherHalfOf(half(41, 1)), -1);
    list.replace(list.indexOf(42), half(42, 0));
    EXPECT_EQ(list.otherHalfOf(half(41, 1)), list.indexOf(42));
    list.takeOut(list.indexOf(42));
    EXPECT_EQ(list.otherHalfOf(half(41, 1)), -1);
}
