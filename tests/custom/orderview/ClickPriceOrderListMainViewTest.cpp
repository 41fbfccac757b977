/*
 * Drives the price ladder's view directly through a fixture, with rows, quotes, orders and
 * positions set in memory. Prices fall by 1 from 3600, so row n holds 3600 minus n, and the rows
 * start at y 26 and are 26 pixels high; the expected rows and prices follow from that. The first
 * visible row is the state that layout, wheel and jumps share. Presses and the market captions
 * come out as signals, which spies record.
 */
#include "LadderTestSupport.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ClickPriceOrderListMainViewTest, RowsAreaFitsWholeRowsAndClampsTheFirstRow)
{
    LadderFixture ladder;
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 200));
    auto *view = ladder.view();
    // Both corners are inclusive, so y 26 to 545 is 520 pixels, exactly 20 rows of 26.
    EXPECT_EQ(view->rowsRect, QRect(QPoint(0, 26), QPoint(299, 545)));
    EXPECT_EQ(view->visibleRowCount, 20);
    struct Case
    {
        // With 200 rows and 20 in view the last valid first row is 180, so 181 and 500 both come
        // back to it.
        int first;
        int expected;
    } cases[] = {{-5, 0}, {0, 0}, {90, 90}, {180, 180}, {181, 180}, {500, 180}};
    for (const auto &c : cases) {
        view->firstVisibleRow = std::max(c.first, 0);
        view->calculateRowDisplayData();
        EXPECT_EQ(view->firstVisibleRow, c.expected) << c.first;
    }
    // Right edges are inclusive too: the first column is 50 pixels wide and the second 197, and
    // the third ends 3 pixels short of the area's edge at 299.
    ASSERT_EQ(view->columns.size(), 3);
    EXPECT_EQ(view->columns[0].rect.left(), 0);
    EXPECT_EQ(view->columns[0].rect.right(), 49);
    EXPECT_EQ(view->columns[1].rect.left(), 50);
    EXPECT_EQ(view->columns[1].rect.right(), 246);
    EXPECT_EQ(view->columns[2].rect.right(), 296);
}

TEST(ClickPriceOrderListMainViewTest, WheelScrollsThreeRowsPerNotch)
{
    // A notch is 15 degrees, and turning by a positive angle moves towards row 0. 45 degrees are
    // three notches, or nine rows, taking 30 to 21, while 14 degrees are less than a notch and
    // move nothing. Both ends clamp: 1 minus 3 gives 0, and 179 plus 3 gives 180.
    struct Case
    {
        int start;
        int degrees;
        int expected;
    } cases[] = {{30, 15, 27}, {30, 14, 30}, {30, -15, 33}, {30, 45, 21}, {0, 15, 0}, {1, 15, 0}, {179, -15, 180}};
    for (const auto &c : cases) {
        // A new ladder for each case keeps one turn of the wheel from affecting the next.
        LadderFixture ladder;
        ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 200));
        ladder.view()->firstVisibleRow = c.start;
        ladder.view()->wheelAt(c.degrees);
        EXPECT_EQ(ladder.view()->firstVisibleRow, c.expected) << c.start << " " << c.degrees;
    }
}

TEST(ClickPriceOrderListMainViewTest, PressesHitTheSideColumnsOnly)
{
    LadderFixture ladder;
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 10));
    auto *view = ladder.view();
    QSignalSpy clicked(view, &ClickPriceOrderListMainView::buyOpenOrSellOpenClicked);
    // The row under a press is (y - 26) / 26 rounded down. In the second case y is 83, which gives
    // row 2 and the price 3598; in the fifth y is 285, the last pixel of row 9, which gives 3591.
    // The side comes from the column and not from the mouse button, as the right-button press on
    // the left column still buys.
    struct Case
    {
        int x;
        int y;
        MousePressBttonType button;
        bool taken;
        int emitted;
        float price;
        LOCTradeDirectionType direction;
    } cases[] = {
        {0, 26, MousePressBttonType_Left, true, 1, 3600, LOCTradeDirectionType_Buy},
        {49, 26 + 26 * 2 + 5, MousePressBttonType_Right, true, 1, 3598, LOCTradeDirectionType_Buy},
        {150, 40, MousePressBttonType_Left, false, 0, 0, LOCTradeDirectionType_Buy},
        {245, 26 + 26 * 3, MousePressBttonType_Left, true, 1, 3597, LOCTradeDirectionType_Sell},
        {299, 26 + 26 * 9 + 25, MousePressBttonType_Left, true, 1, 3591, LOCTradeDirectionType_Sell},
        // Below the last of the ten rows.
        {10, 26 + 26 * 12, MousePressBttonType_Left, true, 0, 0, LOCTradeDirectionType_Buy},
    };
    for (const auto &c : cases) {
        clicked.clear();
        // A press in a side column counts as taken even where there is no row to report, while one
        // in the middle column is not taken at all.
        EXPECT_EQ(view->mousePressAt(c.x, c.y, c.button), c.taken) << c.x << "," << c.y;
        // Has to be an assertion that stops the test, since the signal's arguments are indexed
        // next.
        ASSERT_EQ(clicked.count(), c.emitted) << c.x << "," << c.y;
        if (c.emitted) {
            const auto row = clicked.at(0).at(0).value<CilckPriceOrderModel>();
            EXPECT_FLOAT_EQ(row.price, c.price);
            EXPECT_EQ(row.direction, c.direction);
            EXPECT_EQ(clicked.at(0).at(1).value<MousePressBttonType>(), c.button);
        }
    }
}

TEST(ClickPriceOrderListMainViewTest, PointerMovesPickTheHoverZoneAndRow)
{
    LadderFixture ladder;
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 10));
    auto *view = ladder.view();
    // Zone and row are found independently: y 60 is 34 pixels into the rows, hence row 1, and a
    // pointer beyond the tenth row keeps its zone but has row -1.
    struct Case
    {
        int x;
        int y;
        int zone;
        int row;
    } cases[] = {{10, 30, 0, 0}, {100, 30, 1, 0}, {260, 60, 3, 1}, {298, 60, 3, 1}, {20, 26 + 26 * 11, 0, -1}};
    for (const auto &c : cases) {
        EXPECT_TRUE(view->mouseMoveAt(c.x, c.y));
        EXPECT_EQ(view->hoverZone, c.zone) << c.x << "," << c.y;
        EXPECT_EQ(view->hoverRow, c.row) << c.x << "," << c.y;
    }
    view->mouseLeft(nullptr);
    // Leaving sets a zone that none of the positions above produces, so no column stays hovered.
    EXPECT_EQ(view->hoverZone, 4);
}

TEST(ClickPriceOrderListMainViewTest, JumpsCentreTheQuotePriceOrLogWhenItHasNoRow)
{
    LadderFixture ladder;
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 200));
    InstrumentQuoteModel quote;
    quote.instrumentID = "rb2510";
    quote.lastPrice = 3550;
    quote.bidPrice1 = 3590;
    quote.askPrice1 = 3420;
    ladder.quotes["rb2510"] = quote;
    auto *view = ladder.view();
    // The target row is placed ten below the top, half of the 20 in view, and the result is
    // clamped at 0. 3550 is row 50, so the view starts at 40; 3590 is row 10, giving 0; 3420 is
    // row 180, giving 170. The cases share one view, so the last shows that its caption leaves the
    // position at 170.
    struct Case
    {
        const char *text;
        int expected;
    } cases[] = {{"最新", 40}, {"买一", 0}, {"卖一", 170}, {"手动", 170}};
    for (const auto &c : cases) {
        view->jumpToPrice(QString::fromUtf8(c.text));
        EXPECT_EQ(view->firstVisibleRow, c.expected) << c.text;
    }
    // The lowest row is 3401, so 3000 has none: the view stays where it was and logs the failure
    // once.
    ladder.quotes["rb2510"].lastPrice = 3000;
    LogCapture log;
    view->jumpToPrice(QStringLiteral("最新"));
    EXPECT_EQ(view->firstVisibleRow, 170);
    EXPECT_EQ(log.count(QStringLiteral("未能找到与卖一、买一和最新对应的行")), 1);

    // These two captions do not scroll but are passed on by signal.
    QSignalSpy market(view, &ClickPriceOrderListMainView::buyOpenOrSellOpenButtonClicked);
    view->jumpToPrice(QStringLiteral("市买"));
    view->jumpToPrice(QStringLiteral("市卖"));
    ASSERT_EQ(market.count(), 2);
    EXPECT_EQ(market.at(1).at(0).toString(), QStringLiteral("市卖"));
}

namespace {
LOCOrderModel order(const QString &id, LOCTradeDirectionType direction, double price, int remaining, char status = '0')
{
    LOCOrderModel o;
    o.instrumentId = id;
    o.direction = direction;
    o.limitPrice = price;
    o.volumeRemaining = remaining;
    o.status = LOCTradeOrderStatusType(status);
    return o;
}
} // namespace

TEST(ClickPriceOrderListMainViewTest, WorkingOrdersAreKeyedByInstrumentSideAndPrice)
{
    LadderFixture ladder;
    // The buys of 2 and 3 at 3500.2 are in different accounts and add up to 5. The order with
    // status '2' gets no entry, which leaves three keys in all.
    AccountOrderHolder first;
    first.orders = {order("rb2510", LOCTradeDirectionType_Buy, 3500.2, 2),
                    order("rb2510", LOCTradeDirectionType_Sell, 3500.2, 4),
                    order("hc2510", LOCTradeDirectionType_Buy, 3500.2, 7),
                    order("rb2510", LOCTradeDirectionType_Buy, 3499, 5, '2')};
    AccountOrderHolder second;
    second.orders = {order("rb2510", LOCTradeDirectionType_Buy, 3500.2, 3, '1')};
    ladder.view()->setAccountOrders({&first, &second});
    // Rows carry float prices and orders double ones, and 3500.2 differs between the two types.
    // Converting to whole units makes both give the same key, where comparing the raw values would
    // miss.
    const float rowPrice = 3500.2f;
    struct Case
    {
        const char *id;
        LOCTradeDirectionType direction;
        int remaining;
    } cases[] = {{"rb2510", LOCTradeDirectionType_Buy, 5},
                 {"rb2510", LOCTradeDirectionType_Sell, 4},
                 {"hc2510", LOCTradeDirectionType_Buy, 7},
                 {"hc2510", LOCTradeDirectionType_Sell, -1}};
    for (const auto &c : cases) {
        const WorkingOrderKey key{c.id, c.direction, WorkingOrderKey::unitsOf(rowPrice)};
        const auto found = ladder.view()->workingOrderMap.constFind(key);
        // A remaining volume of -1 marks a key that must be absent.
        if (c.remaining < 0)
            EXPECT_EQ(found, ladder.view()->workingOrderMap.constEnd()) << c.id;
        else
            ASSERT_NE(found, ladder.view()->workingOrderMap.constEnd()) << c.id;
        if (c.remaining >= 0) {
            EXPECT_EQ(found->volumeRemaining, c.remaining) << c.id;
        }
    }
    EXPECT_EQ(ladder.view()->workingOrderMap.size(), 3);
}

TEST(ClickPriceOrderListMainViewTest, PositionMarkByInstrumentCategory)
{
    LadderFixture ladder;
    auto instrument = [](const char *id, qint32 category) {
        InstrumentModel m;
        m.instrumentID = id;
        m.category = category;
        return m;
    };
    ladder.instruments["rb2510"] = instrument("rb2510", InstrumentModel::Futures);
    ladder.instruments["rb2601"] = instrument("rb2601", InstrumentModel::Futures);
    ladder.instruments["m2509-C-3000"] = instrument("m2509-C-3000", InstrumentModel::Option);
    ladder.instruments["SP rb2510&rb2601"] = instrument("SP rb2510&rb2601", InstrumentModel::Combination);
    ladder.instruments["SP rb2510&hc2510"] = instrument("SP rb2510&hc2510", InstrumentModel::Combination);
    AccountPositionHolder holder;
    auto position = [](const char *id, LOCTradeDirectionType direction) {
        LOCInvestorPositionModel p;
        p.instrumentId = id;
        p.direction = direction;
        return p;
    };
    // The futures are held on opposite sides and both count, so direction does not matter. The
    // held option gets no mark. A combination is marked when both its legs are held: rb2510 with
    // rb2601 qualifies, rb2510 with hc2510 does not.
    holder.positions = {position("rb2510", LOCTradeDirectionType_Buy),
                        position("rb2601", LOCTradeDirectionType_Sell),
                        position("m2509-C-3000", LOCTradeDirectionType_Buy)};
    ladder.view()->setAccountPositions({&holder});
    struct Case
    {
        const char *id;
        bool expected;
    } cases[] = {{"rb2510", true},           {"rb2601", true},           {"hc2510", false},
                 {"m2509-C-3000", false},    {"SP rb2510&rb2601", true}, {"SP rb2510&hc2510", false},
                 {"unknown", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ladder.view()->hasPosition(c.id), c.expected) << c.id;
}
