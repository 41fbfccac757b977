#include "LadderTestSupport.h"

#include "custom/orderview/ClickPriceOrderListTitleView.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

TEST(ClickPriceOrderListViewTest, TitleItemsShareTheWidthInSixths)
{
    LadderFixture ladder(300, 546);
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 20));
    const auto &items = ladder.host->titleView->items;
    ASSERT_EQ(items.size(), 6);
    const int lefts[] = {0, 50, 100, 150, 200, 250};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i].rect.left(), lefts[i]);
        EXPECT_EQ(items[i].rect.right(), lefts[i] + 49);
        EXPECT_EQ(items[i].rect.bottom(), 25);
    }
    EXPECT_EQ(ladder.host->titleView->visibleItems.size(), 6);
    EXPECT_EQ(items[0].text, QStringLiteral("市买"));
    EXPECT_EQ(items[5].text, QStringLiteral("市卖"));
}

TEST(ClickPriceOrderListViewTest, StripHeightIs28UntilTheFirstRowsThen26)
{
    LadderFixture ladder(300, 400);
    ladder.host->show();
    EXPECT_EQ(ladder.view()->area.top(), 28);
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 20));
    ladder.host->resize(300, 500);
    EXPECT_EQ(ladder.view()->area.top(), 26);
    EXPECT_EQ(ladder.view()->rowHeight, 26);
}

TEST(ClickPriceOrderListViewTest, NewRowsCentreOnTheBestAsk)
{
    struct Case
    {
        double ask;
        int first;
    } cases[] = {{3500, 90}, {3595, 0}, {3405, 180}, {-1, 0}};
    for (const auto &c : cases) {
        LadderFixture ladder;
        ladder.view()->firstVisibleRow = 33;
        ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 200, c.ask));
        EXPECT_EQ(ladder.view()->firstVisibleRow, c.first) << c.ask;
    }
}

TEST(ClickPriceOrderListViewTest, EventsGoToTheStripFirstThenTheRows)
{
    LadderFixture ladder;
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 200));
    ladder.host->show();
    QSignalSpy clicked(ladder.view(), &ClickPriceOrderListMainView::buyOpenOrSellOpenClicked);
    QSignalSpy market(ladder.view(), &ClickPriceOrderListMainView::buyOpenOrSellOpenButtonClicked);

    QTest::mouseClick(ladder.host.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(market.count(), 1);
    EXPECT_EQ(ladder.host->titleView->selectedIndex, 0);
    // The same item again does nothing; another and back repeats.
    QTest::mouseClick(ladder.host.get(), Qt::RightButton, {}, QPoint(12, 10));
    EXPECT_EQ(market.count(), 1);
    QTest::mouseClick(ladder.host.get(), Qt::LeftButton, {}, QPoint(220, 10));
    QTest::mouseClick(ladder.host.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(market.count(), 2);
    EXPECT_EQ(clicked.count(), 0);

    QTest::mouseClick(ladder.host.get(), Qt::RightButton, {}, QPoint(10, 40));
    QTest::mouseClick(ladder.host.get(), Qt::MiddleButton, {}, QPoint(10, 40));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(1).value<MousePressBttonType>(), MousePressBttonType_Right);

    ladder.view()->firstVisibleRow = 30;
    QWheelEvent wheel(QPointF(100, 100), ladder.host->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ladder.host.get(), &wheel);
    EXPECT_EQ(ladder.view()->firstVisibleRow, 27);
}

namespace {
QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}
} // namespace

TEST(ClickPriceOrderListViewTest, PriceCellsTakeTheColourOfTheirBand)
{
    LadderFixture ladder(300, 546);
    // Half ticks, so a row lies between the best bid and the best ask.
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3505, 0.5, 40));
    InstrumentQuoteModel quote;
    quote.instrumentID = "rb2510";
    quote.lastPrice = 3500;
    quote.askPrice1 = 3501;
    quote.askVolume1 = 12;
    quote.bidPrice1 = 3500;
    quote.bidVolume1 = 9;
    quote.highestPrice = 3504;
    quote.lowestPrice = 3490;
    ladder.quotes["rb2510"] = quote;
    ladder.view()->firstVisibleRow = 0;
    ladder.view()->hoverZone = 4;
    const QImage image = ladder.host->grab().toImage();
    auto rowY = [](double price) { return 26 + int((3505 - price) / 0.5) * 26 + 4; };
    struct Case
    {
        double price;
        QColor fill;
    } cases[] = {{3501, QColor(156, 255, 179)},
                 {3504, QColor(156, 255, 179)},
                 {3500.5, QColor(255, 255, 255)},
                 {3500, QColor(255, 170, 173)},
                 {3497, QColor(255, 170, 173)}};
    for (const auto &c : cases)
        EXPECT_EQ(pixel(image, 60, rowY(c.price)), c.fill) << c.price;
    // Without a quote the rows stay blank.
    ladder.quotes.clear();
    const QImage blank = ladder.host->grab().toImage();
    EXPECT_EQ(pixel(blank, 60, rowY(3501)), pixel(blank, 60, rowY(3500)));
}

namespace {

// The pointer over the ladder, as the window system moves it: a move event
// at that point of the host.
void pointerAt(QWidget *host, const QPoint &at)
{
    QMouseEvent move(QEvent::MouseMove, at, host->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(host, &move);
}

void pointerAway(QWidget *host)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(host, &leave);
}

// 200 rows of 1 from 3600 down, the market at 3500, shown.
void showAtTheMarket(LadderFixture &ladder)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = "rb2510";
    quote.lastPrice = 3500;
    ladder.quotes["rb2510"] = quote;
    ladder.host->setPriceRows(LadderFixture::rows("rb2510", 3600, 1, 200, 3500));
    ladder.host->show();
}

} // namespace

// 200 rows of 1 from 3600 down, 20 in view: the ladder keeps the last price
// in view by itself while the pointer is elsewhere, holds still while the
// pointer is over its rows (a click may be on its way), and then shows on
// "最新" where the market went; one click there brings it back.
TEST(ClickPriceOrderListViewTest, TheRowsFollowTheMarket)
{
    LadderFixture ladder(300, 546);
    showAtTheMarket(ladder);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ladder.host.get()));
    ClickPriceOrderListMainView *view = ladder.view();
    ASSERT_EQ(view->visibleRowCount, 20);
    ASSERT_EQ(view->firstVisibleRow, 90);
    const auto lastPriceTo = [&](float price) { ladder.quotes["rb2510"].lastPrice = price; };
    const int &marked = ladder.host->titleView->marketDirection;

    // Left the rows in view, the pointer elsewhere: centred again.
    lastPriceTo(3550);
    ASSERT_TRUE(waitFor([&] { return view->firstVisibleRow == 40; })) << view->firstVisibleRow;
    EXPECT_EQ(marked, 0);

    // The pointer on the rows: they hold still, "最新" points down.
    pointerAt(ladder.host.get(), QPoint(150, 200));
    ASSERT_TRUE(view->pointerOnRows);
    lastPriceTo(3450);
    ASSERT_TRUE(waitFor([&] { return marked == -1; }));
    EXPECT_EQ(view->firstVisibleRow, 40);
    // One click on "最新" brings them back.
    QTest::mouseClick(ladder.host.get(), Qt::LeftButton, {}, QPoint(75, 10));
    EXPECT_EQ(view->firstVisibleRow, 140);
    EXPECT_EQ(marked, 0);

    // Up again while the pointer is back on the rows; "最新" is the selected
    // item, and a click on it still jumps.
    pointerAt(ladder.host.get(), QPoint(150, 200));
    lastPriceTo(3560);
    ASSERT_TRUE(waitFor([&] { return marked == 1; }));
    EXPECT_EQ(view->firstVisibleRow, 140);
    QTest::mouseClick(ladder.host.get(), Qt::LeftButton, {}, QPoint(75, 10));
    EXPECT_EQ(view->firstVisibleRow, 30);

    // The pointer gone, the market beyond every row: the window is asked
    // for new rows.
    QSignalSpy rowsNeeded(view, &ClickPriceOrderListMainView::rowsNeeded);
    pointerAt(ladder.host.get(), QPoint(150, 200));
    pointerAway(ladder.host.get());
    EXPECT_FALSE(view->pointerOnRows);
    lastPriceTo(3300);
    ASSERT_TRUE(waitFor([&] { return rowsNeeded.count() > 0; }));
    EXPECT_EQ(view->firstVisibleRow, 30);
}

// Scrolled away by the trader, the rows stay where they were taken; the
// market coming back into view makes them follow it again.
TEST(ClickPriceOrderListViewTest, RowsScrolledAwayStayThere)
{
    LadderFixture ladder(300, 546);
    showAtTheMarket(ladder);
    ClickPriceOrderListMainView *view = ladder.view();
    QWheelEvent wheel(QPointF(150, 200), ladder.host->mapToGlobal(QPoint(150, 200)), QPoint(), QPoint(0, 120 * 10),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ladder.host.get(), &wheel);
    pointerAway(ladder.host.get());
    ASSERT_EQ(view->firstVisibleRow, 60);
    ASSERT_TRUE(waitFor([&] { return ladder.host->titleView->marketDirection == -1; }));
    EXPECT_EQ(view->firstVisibleRow, 60);
    // The market walks into the rows in view, then out again below them.
    ladder.quotes["rb2510"].lastPrice = 3530;
    ASSERT_TRUE(waitFor([&] { return ladder.host->titleView->marketDirection == 0; }));
    ladder.quotes["rb2510"].lastPrice = 3480;
    ASSERT_TRUE(waitFor([&] { return view->firstVisibleRow == 110; })) << view->firstVisibleRow;
}
