/*
 * Tests the code that turns stored investor positions into table rows and orders those rows.
 * Changes go into the stored list through applyChange, buildRows makes one row per position or
 * merges accounts, and PositionColumnOrder::sort arranges the finished rows by column; each step
 * is tested alone. Account data and instrument reference data reach buildRows through two lookup
 * callbacks, which may report that nothing was found. The date is passed in as well, so the
 * expected days to expiry do not depend on the day of the run.
 */
#include "form/trade/panel/PositionColumnOrder.h"
#include "form/trade/panel/PositionTableBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The opening cost is price times volume times 10, so a volume of 3 at 4000 gives 120000. The
// margin is 1000 per unit of volume, and the margin ratio expected of the merged row rests on that
// figure.
LOCInvestorPositionModel position(const QString &tradeId, const QString &instrument, LOCTradeDirectionType direction,
                                  int volume, double open = 100, LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation)
{
    LOCInvestorPositionModel p;
    p.accountId = tradeId;
    p.accountName = "acc" + tradeId;
    p.instrumentId = instrument;
    p.direction = direction;
    p.hedge = hedge;
    p.position = volume;
    p.yesterdayVolume = volume;
    p.yesterdayAveragePrice = open;
    p.openAveragePrice = open;
    p.openCost = open * volume * 10;
    p.margin = 1000.0 * volume;
    return p;
}

// Reduces each position to account/instrument/direction/volume. The direction's enum value is used
// as a character code, which is why Buy prints as 0. Price and hedge flag are left out, so a case
// about them must show its effect in another way.
QStringList keys(const QList<LOCInvestorPositionModel> &list)
{
    QStringList out;
    for (const LOCInvestorPositionModel &p : list)
        out.append(QString("%1/%2/%3/%4").arg(p.accountId, p.instrumentId).arg(QChar(p.direction)).arg(p.position));
    return out;
}

TEST(PositionTableBuilderTest, ChangeTypes)
{
    const auto B = LOCTradeDirectionType_Buy;
    // Account 1 holds the same position twice, so replacing the first match and removing every
    // match lead to different lists.
    const QList<LOCInvestorPositionModel> start = {position("1", "a", B, 1), position("2", "b", B, 2),
                                                   position("1", "a", B, 1)};
    // The volume 9 differs from the stored 2, so a refresh that copied the whole position would
    // show up as 2/b/0/9.
    LOCInvestorPositionModel priced = position("2", "b", B, 9);
    priced.lastPrice = 123;
    // Volume is no part of the match: the delete case carries volume 0 and still removes both
    // entries of volume 1. The last case has the other hedge flag and therefore removes nothing.
    struct Case {
        const char *name;
        QList<LOCInvestorPositionModel> list;
        TraderDataManagerTypes::PositionChangeType type;
        QStringList expected;
    } cases[] = {
        {"init appends", {position("3", "c", B, 3)}, TraderDataManagerTypes::PositionChangeType_Init,
         {"1/a/0/1", "2/b/0/2", "1/a/0/1", "3/c/0/3"}},
        {"add sorts by account descending, stably", {position("3", "c", B, 3)},
         TraderDataManagerTypes::PositionChangeType_Add, {"3/c/0/3", "2/b/0/2", "1/a/0/1", "1/a/0/1"}},
        {"update replaces the first match", {position("1", "a", B, 7)}, TraderDataManagerTypes::PositionChangeType_Update,
         {"1/a/0/7", "2/b/0/2", "1/a/0/1"}},
        {"update of an unknown one does nothing", {position("1", "z", B, 7)},
         TraderDataManagerTypes::PositionChangeType_Update, {"1/a/0/1", "2/b/0/2", "1/a/0/1"}},
        {"delete removes every match", {position("1", "a", B, 0)}, TraderDataManagerTypes::PositionChangeType_Delete,
         {"2/b/0/2"}},
        {"refresh takes only the prices", {priced}, TraderDataManagerTypes::PositionChangeType_Refresh,
         {"1/a/0/1", "2/b/0/2", "1/a/0/1"}},
        {"another hedge flag is another position", {position("1", "a", B, 7, 100, LOCTradeHedgeType_Hedge)},
         TraderDataManagerTypes::PositionChangeType_Delete, {"1/a/0/1", "2/b/0/2", "1/a/0/1"}},
    };
    for (const Case &c : cases) {
        // applyChange edits the list in place, so each case needs its own copy of the start list.
        QList<LOCInvestorPositionModel> stored = start;
        PositionTableBuilder::applyChange(stored, c.list, c.type);
        EXPECT_EQ(keys(stored), c.expected) << c.name;
        // The keys hold no price, so the refreshed price is checked on the stored position itself.
        if (c.type == TraderDataManagerTypes::PositionChangeType_Refresh) {
            EXPECT_EQ(stored.at(1).lastPrice, 123);
        }
    }
}

TEST(PositionTableBuilderTest, MergedRowsOfTwoAccountsSumAndWeigh)
{
    TraderDataManagerTypes::TraderData one, two;
    one.tradeId = "1";
    one.tradingAccount.dynamicEquity = 10000;
    two.tradeId = "2";
    two.tradingAccount.dynamicEquity = 30000;
    // Of the three orders only this one counts as a pending close: partly traded, closing, 2
    // remaining. The copies keep the remaining volume of 2, so counting one of them as well would
    // give 4, and counting both 6.
    LOCOrderModel working;
    working.instrumentId = "rb2405";
    working.direction = LOCTradeDirectionType_Sell;
    working.offset = LOCTradeOffsetType_CloseToday;
    working.status = LOCTradeOrderStatusType_PartTraded;
    working.volumeRemaining = 2;
    LOCOrderModel done = working;
    done.status = LOCTradeOrderStatusType_AllTraded;
    LOCOrderModel opening = working;
    opening.offset = LOCTradeOffsetType_Open;
    two.orders = {working, done, opening};
    // Hands out pointers to the local objects, which must therefore outlive the buildRows calls.
    // Null stands for an unknown account, here 9.
    const auto accounts = [&](const QString &id) -> const TraderDataManagerTypes::TraderData * {
        return id == "1" ? &one : id == "2" ? &two : nullptr;
    };
    // The return type is spelled out because the two return statements have different types, from
    // which a lambda cannot deduce one.
    const auto reference = [](const QString &id) -> std::optional<PositionTableBuilder::Reference> {
        if (id != "rb2405")
            return std::nullopt;
        PositionTableBuilder::Reference ref;
        ref.instrument.expireDate = "20240515";
        ref.product.productID = "rb";
        ref.product.name = "螺纹钢";
        return ref;
    };
    const auto B = LOCTradeDirectionType_Buy;
    // The first two positions share instrument and direction and differ in account, so merging
    // joins them. The sell position keeps its own row.
    const QList<LOCInvestorPositionModel> positions = {
        position("1", "rb2405", B, 1, 3000), position("2", "rb2405", B, 3, 4000),
        position("2", "rb2405", LOCTradeDirectionType_Sell, 1, 3900), position("9", "zz", B, 0, 0)};

    const QList<PositionTableData> detail =
        PositionTableBuilder::buildRows(positions, false, accounts, reference, QDate(2024, 5, 1));
    // Asserted rather than expected, because the indexed reads below need all four rows.
    ASSERT_EQ(detail.size(), 4);
    // A sell order closes a buy position, so the 2 land on the buy row of account 2. Account 1 has
    // no orders and shows 0.
    EXPECT_EQ(detail.at(1).pendingCloseVolume, 2);
    EXPECT_EQ(detail.at(0).pendingCloseVolume, 0);
    // From 1 May to 15 May 2024 is 14 days. For zz the reference lookup returns nothing, and the
    // row shows -1.
    EXPECT_EQ(detail.at(0).daysToExpiry, 14);
    EXPECT_EQ(detail.at(3).daysToExpiry, -1);
    // An unknown account: no equity, no pending volume; a zero position has
    // no average and no ratios.
    EXPECT_EQ(detail.at(3).dynamicEquity, 0);
    EXPECT_EQ(detail.at(3).position.openAveragePrice, 0);
    // NaN is unequal even to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(PositionColumnOrder::profitRatio(detail.at(3))));
    EXPECT_TRUE(std::isnan(PositionColumnOrder::marginRatio(detail.at(3))));

    const QList<PositionTableData> merged =
        PositionTableBuilder::buildRows(positions, true, accounts, reference, QDate(2024, 5, 1));
    ASSERT_EQ(merged.size(), 3);
    const PositionTableData &row = merged.at(0);
    EXPECT_EQ(row.position.position, 4);
    // Weighted by volume: (1 * 3000 + 3 * 4000) / 4 = 3750, where the plain mean of the two prices
    // would be 3500.
    EXPECT_DOUBLE_EQ(row.position.openAveragePrice, 3750);
    EXPECT_DOUBLE_EQ(row.dynamicEquity, 40000);
    // Margins of 1000 and 3000 over equities of 10000 and 30000: 4000 / 40000 = 0.1.
    EXPECT_DOUBLE_EQ(PositionColumnOrder::marginRatio(row), 0.1);
    EXPECT_EQ(row.pendingCloseVolume, 2);
    EXPECT_EQ(PositionColumnOrder::accountNames(row), "acc1,acc2");
    EXPECT_EQ(row.accounts.size(), 2);
}

// Every price of a row is an average of fills: its instrument's tick
// decimals, two at least, three without reference data.
TEST(PositionTableBuilderTest, RowsTakeTheirInstrumentsPriceDecimals)
{
    // IF2402 with 1 decimal and rb2405 with none are both raised to 2, while T2406 and x keep
    // their 3 and 4.
    const struct
    {
        const char *instrument;
        double tick;
        int tickDecimals;
        int expected;
    } cases[] = {{"T2406", 0.005, 3, 3}, {"IF2402", 0.2, 1, 2}, {"rb2405", 1, 0, 2},
                 {"x", 0.0001, 4, 4},    {"unknown", 0, 0, 3}};
    for (const auto &c : cases) {
        // Capturing c by reference is enough, since the lookup is used only within the same pass
        // of the loop.
        const PositionTableBuilder::ReferenceLookup reference =
            [&c](const QString &id) -> std::optional<PositionTableBuilder::Reference> {
            if (id == "unknown")
                return std::nullopt;
            PositionTableBuilder::Reference ref;
            ref.instrument.instrumentID = id;
            ref.instrument.priceTick = c.tick;
            ref.instrument.tickDecimals = quint8(c.tickDecimals);
            ref.product.productID = id;
            ref.product.tickDecimals = quint8(c.tickDecimals);
            return ref;
        };
        // The account lookup finds nobody, so the decimals are settled without account data.
        const QList<PositionTableData> rows = PositionTableBuilder::buildRows(
            {position("1", c.instrument, LOCTradeDirectionType_Buy, 1)}, false,
            [](const QString &) { return nullptr; }, reference, QDate(2024, 5, 1));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.at(0).priceDecimals, c.expected) << c.instrument;
    }
}

TEST(PositionColumnOrderTest, StableInBothOrdersWithNaNLast)
{
    // The profit is fixed at 10, so the open cost alone decides the profit ratio: a 0.1, c 0.2, e
    // 0.05. For b and d the cost is 0 and there is no ratio.
    const auto make = [](const char *name, int volume, double openCost) {
        PositionTableData row;
        row.position.instrumentId = name;
        row.position.position = volume;
        row.position.openCost = openCost;
        row.position.positionProfitByTrade = 10;
        return row;
    };
    const QList<PositionTableData> rows = {make("a", 2, 100), make("b", 1, 0), make("c", 2, 50), make("d", 1, 0),
                                           make("e", 3, 200)};
    const auto names = [](const QList<PositionTableData> &list) {
        QString out;
        for (const PositionTableData &r : list)
            out += r.position.instrumentId;
        return out;
    };
    // Ties keep their input order in both directions: by volume, descending gives eacbd and not
    // ecadb, the mirror image of ascending. In column 11 the rows e, a, c swap ends with the
    // direction, but b and d stay last.
    struct Case {
        int column;
        Qt::SortOrder order;
        const char *expected;
    } cases[] = {
        {4, Qt::AscendingOrder, "bdace"}, {4, Qt::DescendingOrder, "eacbd"},
        {11, Qt::AscendingOrder, "eacbd"}, {11, Qt::DescendingOrder, "caebd"},
        {1, Qt::DescendingOrder, "edcba"},
    };
    for (const Case &c : cases) {
        QList<PositionTableData> sorted = rows;
        // Less-than is false both ways when NaN is involved, so NaN needs a rule of its own for
        // the order to be consistent.
        PositionColumnOrder::sort(sorted, c.column, c.order);
        EXPECT_EQ(names(sorted), c.expected) << c.column << " " << c.order;
    }
}

} // namespace
