/*
 * Checks how an account's positions and orders become the horizontal lines drawn on a chart. Small
 * builders fill the trader data, which goes to positionLines or orderLines together with a status,
 * the shown instrument and its decimals. The tests compare the resulting price, text, colour and
 * pen, and cover what must yield no line: other instruments, empty positions, finished or unpriced
 * orders, and accounts that are offline or not selected.
 */
#include "form/market/QuoteDisplay/QdTradingLines.h"

#include "model/TraderData.h"

#include <gtest/gtest.h>

using QuoteDisplay::QdOverlayLineItem;

namespace {

LOCInvestorPositionModel position(const QString &id, LOCTradeDirectionType direction, int lots, double price,
                                  double profit, double margin)
{
    LOCInvestorPositionModel p;
    p.instrumentId = id;
    p.direction = direction;
    p.position = lots;
    p.openAveragePrice = price;
    p.positionProfitByTrade = profit;
    p.margin = margin;
    return p;
}

// The offset is fixed to open, which is why each expected order text reads 开仓. Traded volume is
// not set here, so the texts show the full order volume.
LOCOrderModel order(const QString &id, LOCTradeOrderPriceType type, LOCTradeDirectionType direction,
                    LOCTradeOrderStatusType status, double price, int volume)
{
    LOCOrderModel o;
    o.instrumentId = id;
    o.priceType = type;
    o.direction = direction;
    o.offset = LOCTradeOffsetType_Open;
    o.status = status;
    o.limitPrice = price;
    o.volume = volume;
    return o;
}

// Starts from an account that may draw lines, except for the selected flag. The status stored here
// is separate from the one the tests pass to the line functions.
TraderData account(bool selected)
{
    TraderData data;
    data.account.selected = selected;
    data.account.current = true;
    data.status = TraderStatus_Normal;
    return data;
}

TEST(QdTradingLinesTest, PositionsOfTheShownInstrument)
{
    TraderData data = account(true);
    // Only the first two rows may produce lines. The third belongs to rb2409, and the fourth has
    // zero lots: if it were not skipped, its price of 9999 could displace the long line at 3520.
    data.positions = {position("rb2405", LOCTradeDirectionType_Buy, 2, 3520, 1200, 7040),
                      position("rb2405", LOCTradeDirectionType_Sell, 1, 3530.5, -300.6, 3530),
                      position("rb2409", LOCTradeDirectionType_Buy, 5, 1, 1, 1),
                      position("rb2405", LOCTradeDirectionType_Buy, 0, 9999, 0, 0)};
    // Zero decimals apply to the instrument's own prices; the open average still shows two, so
    // 3520 reads 3520.00.
    const auto lines = QdTradingLines::positionLines(data, TraderStatus_Normal, "rb2405", 0);
    ASSERT_TRUE(lines.showLong);
    EXPECT_DOUBLE_EQ(lines.longLine.price, 3520);
    EXPECT_EQ(lines.longLine.text, QStringLiteral("3520.00 买2手 盈1200 保证金7040"));
    EXPECT_EQ(lines.longLine.lineColor, QColor(Qt::red));
    EXPECT_EQ(lines.longLine.textColor, QColor(Qt::red));
    EXPECT_EQ(lines.longLine.dashPattern, (QVector<qreal>{9, 9}));
    ASSERT_TRUE(lines.showShort);
    // The loss of -300.6 is rounded to 301 and loses its sign, because 亏 already says it is a
    // loss.
    EXPECT_EQ(lines.shortLine.text, QStringLiteral("3530.50 卖1手 亏301 保证金3530"));
    EXPECT_EQ(lines.shortLine.textColor, QColor(Qt::darkGreen));
    EXPECT_EQ(lines.shortLine.lineColor, QColor(Qt::darkGreen));
}

TEST(QdTradingLinesTest, NoLinesOfflineOrUnselected)
{
    struct Case
    {
        bool selected;
        TraderStatus status;
    };
    // Each case breaks one condition and keeps the other. In the first, data.status remains
    // normal, so the status argument alone has to suppress the lines.
    for (const Case &c : {Case{true, TraderStatus_NotConnected}, Case{false, TraderStatus_Normal}}) {
        TraderData data = account(c.selected);
        data.positions = {position("rb2405", LOCTradeDirectionType_Buy, 2, 3520, 1, 1)};
        data.orders = {order("rb2405", LOCTradeOrderPriceType_LimitPrice, LOCTradeDirectionType_Buy,
                             LOCTradeOrderStatusType_NoTrade, 3521, 3)};
        EXPECT_FALSE(QdTradingLines::positionLines(data, c.status, "rb2405", 0).showLong);
        EXPECT_TRUE(QdTradingLines::orderLines(data, c.status, "rb2405", 0).isEmpty());
    }
}

TEST(QdTradingLinesTest, OnlyWorkingLimitOrdersDrawLines)
{
    TraderData data = account(true);
    // Five orders, two lines. The untouched buy at 3521 and the partly traded sell at 3600 are
    // still working; the any-price order has no level to draw, the one at 3700 is fully traded,
    // and the one at 3800 has a price type other than limit.
    data.orders = {order("rb2405", LOCTradeOrderPriceType_LimitPrice, LOCTradeDirectionType_Buy,
                         LOCTradeOrderStatusType_NoTrade, 3521, 3),
                   order("rb2405", LOCTradeOrderPriceType_AnyPrice, LOCTradeDirectionType_Buy,
                         LOCTradeOrderStatusType_NoTrade, 0, 1),
                   order("rb2405", LOCTradeOrderPriceType_LimitPrice, LOCTradeDirectionType_Sell,
                         LOCTradeOrderStatusType_PartTraded, 3600, 2),
                   order("rb2405", LOCTradeOrderPriceType_LimitPrice, LOCTradeDirectionType_Sell,
                         LOCTradeOrderStatusType_AllTraded, 3700, 2),
                   order("rb2405", LOCTradeOrderPriceType('9'), LOCTradeDirectionType_Sell,
                         LOCTradeOrderStatusType_NoTrade, 3800, 2)};
    const QList<QdOverlayLineItem> lines = QdTradingLines::orderLines(data, TraderStatus_Normal, "rb2405", 0);
    // Must stop the test on a mismatch, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines[0].price, 3521);
    EXPECT_EQ(lines[0].text, QStringLiteral("3521 买开仓3手"));
    EXPECT_EQ(lines[0].lineColor, QColor(Qt::red));
    // Order lines use a plain dotted pen and leave the dash pattern empty, unlike position lines
    // with their 9, 9 dashes.
    EXPECT_EQ(lines[0].penStyle, int(Qt::DotLine));
    EXPECT_TRUE(lines[0].dashPattern.isEmpty());
    EXPECT_EQ(lines[1].text, QStringLiteral("3600 卖开仓2手"));
    EXPECT_EQ(lines[1].lineColor, QColor(Qt::darkGreen));
}

// A bond future's prices read with the three decimals of its 0.005 tick,
// its open average as well.
TEST(QdTradingLinesTest, PricesTakeTheInstrumentsDecimals)
{
    TraderData data = account(true);
    data.positions = {position("T2406", LOCTradeDirectionType_Buy, 1, 102.205, 50, 2044.1)};
    data.orders = {order("T2406", LOCTradeOrderPriceType_LimitPrice, LOCTradeDirectionType_Sell,
                         LOCTradeOrderStatusType_NoTrade, 102.25, 1)};
    // With three decimals the average is no longer held at two: 102.205 stays whole. Margin is
    // still rounded to a whole number, 2044.1 to 2044.
    EXPECT_EQ(QdTradingLines::positionLines(data, TraderStatus_Normal, "T2406", 3).longLine.text,
              QStringLiteral("102.205 买1手 盈50 保证金2044"));
    const QList<QdOverlayLineItem> lines = QdTradingLines::orderLines(data, TraderStatus_Normal, "T2406", 3);
    ASSERT_EQ(lines.size(), 1);
    // Order prices are padded to the instrument's decimals, so 102.25 becomes 102.250.
    EXPECT_EQ(lines[0].text, QStringLiteral("102.250 卖开仓1手"));
}

} // namespace
