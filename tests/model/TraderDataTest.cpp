/*
 * Exercises TraderData, which holds one account's identity, funds, positions, orders and trades
 * together with counts and alarm flags. Lists assigned directly need refreshCounts before the
 * counts are right, while appendOrder, prependOrder and setOrderStatus keep them right as they go.
 * clearTradeData empties the trading figures but leaves identity and settlement confirmation. The
 * other tests cover the key that orderSignature builds, the text on figures that are out of date,
 * and the types a manager class inherits.
 */
#include "model/TraderData.h"
#include "model/TraderDataManagerTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {

LOCOrderModel orderWithStatus(const char *key, LOCTradeOrderStatusType status)
{
    LOCOrderModel order;
    order.orderKey = QString::fromLatin1(key);
    order.status = status;
    return order;
}

// Sets fields away from their defaults, so a test can tell a cleared field from one that was never
// filled. The counts come out as 2 orders, 1 cancelled and 1 trade.
TraderData filledRecord()
{
    TraderData data;
    data.tradeId = QStringLiteral("17");
    data.account.id = 17;
    data.status = TraderStatus_Normal;
    data.tradingAccount.accountId = QStringLiteral("8001");
    data.tradingAccount.tradingDay = QStringLiteral("20261212");
    data.tradingAccount.currencyId = QStringLiteral("CNY");
    data.tradingAccount.available = 1000.0;
    data.tradingAccount.cashIn = 5.0;
    data.positions.append(LOCInvestorPositionModel());
    data.exchangeRates.append(LOCInstrumentExchangeRate());
    data.orders = {orderWithStatus("a", LOCTradeOrderStatusType_Canceled),
                   orderWithStatus("b", LOCTradeOrderStatusType_AllTraded)};
    data.trades.append(LOCTradeModel());
    data.settlementInfo = QStringLiteral("statement");
    data.settlementInfoConfirm.confirmDate = QStringLiteral("20261212");
    data.settlementUnconfirmed = true;
    data.outer = 1;
    data.orderCountAlarmed = true;
    data.tradeCountAlarmed = true;
    data.cancelCountAlarmed = true;
    data.orderDuplicates.insert(QStringLiteral("x"), OrderDuplicationRecord{1, 2});
    data.cancelDuplicates.insert(QStringLiteral("a"), OrderDuplicationRecord{1, 1});
    data.refreshCounts();
    return data;
}

} // namespace

TEST(TraderDataTest, DefaultRecordIsEmpty)
{
    const TraderData data;
    EXPECT_EQ(data.status, TraderStatus_NotConnected);
    EXPECT_TRUE(data.tradeId.isEmpty());
    EXPECT_TRUE(data.positions.isEmpty());
    EXPECT_TRUE(data.exchangeRates.isEmpty());
    EXPECT_TRUE(data.orders.isEmpty());
    EXPECT_TRUE(data.trades.isEmpty());
    EXPECT_TRUE(data.orderDuplicates.isEmpty());
    EXPECT_TRUE(data.cancelDuplicates.isEmpty());
    EXPECT_EQ(data.orderCount + data.tradeCount + data.cancelCount, 0);
    EXPECT_FALSE(data.orderCountAlarmed || data.tradeCountAlarmed || data.cancelCountAlarmed);
    EXPECT_FALSE(data.settlementUnconfirmed || data.outer);
    EXPECT_EQ(data.account.ratio, 1.0);
}

TEST(TraderDataTest, RefreshCountsCountsCancelledOrders)
{
    TraderData data;
    data.orders = {orderWithStatus("a", LOCTradeOrderStatusType_Canceled),
                   orderWithStatus("b", LOCTradeOrderStatusType_NoTrade),
                   orderWithStatus("c", LOCTradeOrderStatusType_Canceled)};
    data.trades = {LOCTradeModel(), LOCTradeModel()};
    data.refreshCounts();
    EXPECT_EQ(data.orderCount, 3);
    EXPECT_EQ(data.cancelCount, 2);
    EXPECT_EQ(data.tradeCount, 2);
}

TEST(TraderDataTest, ClearTradeDataKeepsIdentityAndSettlementConfirmation)
{
    TraderData data = filledRecord();
    // Stops the test if the record had no cancelled order to clear; otherwise the zero counts
    // further down would prove little.
    ASSERT_EQ(data.cancelCount, 1);
    data.clearTradeData();

    EXPECT_TRUE(data.positions.isEmpty());
    EXPECT_TRUE(data.orders.isEmpty());
    EXPECT_TRUE(data.trades.isEmpty());
    EXPECT_TRUE(data.settlementInfo.isEmpty());
    EXPECT_TRUE(data.tradingAccount.tradingDay.isEmpty());
    EXPECT_TRUE(data.tradingAccount.currencyId.isEmpty());
    EXPECT_EQ(data.tradingAccount.available, 0.0);
    EXPECT_EQ(data.tradingAccount.cashIn, 0.0);
    EXPECT_TRUE(data.orderDuplicates.isEmpty());
    EXPECT_TRUE(data.cancelDuplicates.isEmpty());
    EXPECT_EQ(data.orderCount + data.tradeCount + data.cancelCount, 0);
    EXPECT_FALSE(data.orderCountAlarmed || data.tradeCountAlarmed || data.cancelCountAlarmed);

    // From here on come the fields that must survive. tradingAccount is only partly emptied: its
    // day, currency and amounts are gone, but accountId stays.
    EXPECT_EQ(data.tradingAccount.accountId, QStringLiteral("8001"));
    EXPECT_EQ(data.tradeId, QStringLiteral("17"));
    EXPECT_EQ(data.account.id, 17);
    EXPECT_EQ(data.status, TraderStatus_Normal);
    EXPECT_EQ(data.exchangeRates.size(), 1);
    EXPECT_EQ(data.settlementInfoConfirm.confirmDate, QStringLiteral("20261212"));
    EXPECT_TRUE(data.settlementUnconfirmed);
    EXPECT_EQ(data.outer, 1);
}

TEST(TraderDataTest, CopiesDoNotSeeEachOthersChanges)
{
    const TraderData original = filledRecord();
    TraderData copy = original;
    // Qt's lists share their storage between copies until one is written to, so clearing the copy
    // must detach it and leave the original's two orders alone.
    copy.clearTradeData();
    copy.account.accountName = QStringLiteral("changed");
    EXPECT_EQ(original.orders.size(), 2);
    EXPECT_EQ(original.orderDuplicates.size(), 1);
    EXPECT_TRUE(original.account.accountName.isEmpty());
}

TEST(TraderDataTest, ManagerScopeExposesTheRecordAndEnumerations)
{
    // The trader-data manager derives from TraderDataManagerTypes; its
    // scope then names the record, the enumerations and their enumerators.
    struct Manager : TraderDataManagerTypes {};
    static_assert(std::is_same<Manager::TraderData, TraderData>::value, "the manager's TraderData is the record");
    const Manager::OrderChangeType change = Manager::OrderChangeType_Update;
    EXPECT_EQ(change, 2);
    // Qt gives a type one metatype id, so equal ids show that the derived scope names the same
    // enumeration and does not declare its own.
    EXPECT_EQ(qMetaTypeId<Manager::OrderChangeType>(), qMetaTypeId<TraderDataManagerTypes::OrderChangeType>());
}

TEST(TraderDataTest, OrderIndexFindsTheFirstOrderOfAKeyThroughFrontInsertions)
{
    TraderData data;
    data.orders = {orderWithStatus("a", LOCTradeOrderStatusType_NoTrade),
                   orderWithStatus("b", LOCTradeOrderStatusType_Canceled)};
    // The direct assignment bypassed appendOrder, so the counts are brought to 2 orders and 1
    // cancelled here; the insertions below must carry them on to 7 and 2 without another call.
    data.refreshCounts();
    data.appendOrder(orderWithStatus("c", LOCTradeOrderStatusType_NoTrade));
    data.appendOrder(orderWithStatus("a", LOCTradeOrderStatusType_Canceled));
    data.prependOrder(orderWithStatus("e", LOCTradeOrderStatusType_NoTrade));
    data.prependOrder(orderWithStatus("c", LOCTradeOrderStatusType_NoTrade));
    data.appendOrder(orderWithStatus("f", LOCTradeOrderStatusType_NoTrade));
    // c, e, a, b, c, a, f
    const struct {
        const char *key;
        int index;
    } cases[] = {{"c", 0}, {"e", 1}, {"a", 2}, {"b", 3}, {"f", 6}, {"x", -1}};
    // Each insertion at the front moves the orders behind it by one, so the first a goes from 0 to
    // 2. Keys c and a occur twice, at 0 and 4 and at 2 and 5, and the lower index is expected; an
    // unknown key gives -1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const int index = data.indexOfOrder(QString::fromLatin1(c.key));
        EXPECT_EQ(index, c.index);
        if (index >= 0) {
            EXPECT_EQ(data.orders.at(index).orderKey, QString::fromLatin1(c.key));
        }
    }
    EXPECT_EQ(data.orderCount, 7);
    EXPECT_EQ(data.cancelCount, 2);
    // Order 2 becomes cancelled and takes the count from 2 to 3; order 3 was cancelled and stops
    // being so, which takes it back to 2. Both directions must be handled for the recount to
    // agree.
    data.setOrderStatus(2, LOCTradeOrderStatusType_Canceled);
    data.setOrderStatus(3, LOCTradeOrderStatusType_AllTraded);
    const int cancelCount = data.cancelCount;
    data.refreshCounts();
    EXPECT_EQ(data.cancelCount, cancelCount);
    EXPECT_EQ(data.indexOfOrder(QStringLiteral("f")), 6);
    data.clearTradeData();
    // Clearing must reset the lookup along with the list, or an index into an empty list would
    // come back.
    EXPECT_EQ(data.indexOfOrder(QStringLiteral("c")), -1);
}

TEST(TraderDataTest, OrderSignatureUsesCodesAndRoundedPrice)
{
    // The key joins instrument, direction, offset, price and volume. The price is multiplied by
    // 10000 and rounded: 35001234.4 becomes 35001234, and 35001234.9 below becomes 35001235.
    EXPECT_EQ(TraderData::orderSignature(QStringLiteral("rb2601"), LOCTradeDirectionType_Buy,
                                         LOCTradeOffsetType_Close, 3500.12344, 2),
              QStringLiteral("rb2601-48-49-35001234-2"));
    EXPECT_EQ(TraderData::orderSignature(QStringLiteral("rb2601"), LOCTradeDirectionType_Buy,
                                         LOCTradeOffsetType_Close, 3500.12349, 2),
              QStringLiteral("rb2601-48-49-35001235-2"));
    // One price is one key, however it was formed: typed, from a quote's
    // float, or as a sum in double.
    const struct
    {
        double a;
        double b;
    } samePrices[] = {
        {479.68, double(479.68f)},         // 4796800.00... against 4796799.92...
        {479.72, double(479.72f)},
        {3390.2, double(3390.2f)},         // 33901999.51... from the float
        {3390.2, 16951 * 0.2},
        {148.35, double(148.35f)},
    };
    // Rounding to nearest is what joins each pair: cutting 4796799.92 would give 4796799 and so a
    // second key for 479.68.
    for (const auto &c : samePrices) {
        EXPECT_EQ(TraderData::orderSignature("au2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, c.a, 1),
                  TraderData::orderSignature("au2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, c.b, 1))
            << c.a;
    }
    // Out-of-range and absent prices still give a key.
    EXPECT_FALSE(TraderData::orderSignature(QStringLiteral("x"), LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open,
                                            1e300, 1).isEmpty());
    // C++ leaves the conversion of NaN to an integer undefined, so this input cannot simply be
    // scaled and cast; only a non-empty key is required, not a particular one.
    EXPECT_FALSE(TraderData::orderSignature(QStringLiteral("x"), LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open,
                                            std::nan(""), 1).isEmpty());
}

// The account's row says which of its figures are not the broker's of its
// day, and since when; the figures of an account gone offline are no
// longer said to be stale.
TEST(TraderDataTest, NotCurrentTextNamesTheFiguresAndSinceWhen)
{
    const QDateTime at = QDateTime::fromString("2024-01-02T10:31:05", Qt::ISODate);
    struct Case
    {
        bool funds;
        bool positions;
        const char *text;
    };
    const Case cases[] = {
        {false, false, ""},
        {true, false, "资金自10:31:05起非最新"},
        {false, true, "持仓自10:31:05起非最新"},
        {true, true, "资金自10:31:05起非最新，持仓自10:31:05起非最新"},
    };
    for (const Case &c : cases) {
        TraderData data;
        // A null time means the figures are current; of a set one, only the time of day reaches
        // the text.
        data.fundsNotCurrentSince = c.funds ? at : QDateTime();
        data.positionsNotCurrentSince = c.positions ? at : QDateTime();
        EXPECT_EQ(data.notCurrentText(), QString::fromUtf8(c.text));
        data.clearTradeData();
        EXPECT_TRUE(data.notCurrentText().isEmpty());
    }
}
