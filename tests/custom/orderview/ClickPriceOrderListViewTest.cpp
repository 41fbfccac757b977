#include "LadderTestSupport.h"

#include "custom/orderview/ClickPriceOrderListTitleView.h"

#include <QImage>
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
