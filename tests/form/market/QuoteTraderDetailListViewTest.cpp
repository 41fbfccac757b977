/*
 * Feeds made-up deals into a QuoteTraderDetailListView of fixed size and checks the main view it
 * hands out: column layout, first visible deal, framed row, pausing, scrolling, the bound on the
 * history and the painted colours. Events go in through the list or straight into the main view,
 * and the outcome is read from the main view's fields. The numbers rest on one geometry: a body of
 * 260 px in lines of 26 px shows ten deals, and unless paused or scrolled the view stays at the
 * newest ones.
 */
#include "form/market/QuoteTraderDetailListView.h"
#include "form/market/QuoteTraderDetailMainView.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The index goes into the time, the volume and, negated, the oi, so a deal can still be recognised
// by its volume after older ones were dropped. Index 75 gives 09:01:15.
InstrumentDealDetailModel deal(int index, double price = 3500.0, int property = 1)
{
    InstrumentDealDetailModel model;
    model.tradingTimeText = QTime(9, 0).addSecs(index).toString("hh:mm:ss");
    model.tradingPrice = price;
    model.volume = index;
    model.oi = -index;
    model.property = property;
    return model;
}

// The id decides whether a deal is accepted, and the pre-settlement price is what deal prices are
// coloured against.
InstrumentQuoteModel quoteOf(const QString &id, float preSettlement = 3500.0f)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = id;
    quote.preSettlementPrice = preSettlement;
    return quote;
}

class QuoteTraderDetailTest : public ::testing::Test
{
protected:
    QuoteTraderDetailTest()
    {
        // Header 26 px, a gap of 1, then 260 px of body: ten lines.
        list.show();
        // A shown widget handles a resize at once, whereas a hidden one gets the event only when
        // it is shown; hence show() comes first.
        list.resize(300, 26 + 1 + 260);
        view = list.view();
    }
    // Numbering goes on from the deals already held: five more after 25 get the indexes 25 to 29.
    void addDeals(int count)
    {
        for (int i = 0; i < count; ++i)
            list.instrumentDealDetailChanged(deal(view->deals.size()), quoteOf("rb2505"));
    }
    QPoint lineCentre(int line) const { return QPoint(20, view->bodyRect.top() + 26 * line + 13); }

    QuoteTraderDetailListView list;
    // Borrowed from list and valid only as long as list lives.
    QuoteTraderDetailMainView *view = nullptr;
};

TEST_F(QuoteTraderDetailTest, HeaderCellsAndLinesByWidthAndHeight)
{
    ASSERT_EQ(view->paintCells.size(), 5);
    // QRect::right() is left + width - 1, so 0 to 84 is 85 px wide and the next cell starts at 85.
    // The widths 85, 85, 43, 43 and 43 take 299 of the 300 px.
    const int lefts[] = {0, 85, 170, 213, 256};
    const int rights[] = {84, 169, 212, 255, 298};
    const char *titles[] = {"北京", "价格", "现手", "仓差", "性质"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->paintCells.at(i).rect.left(), lefts[i]);
        EXPECT_EQ(view->paintCells.at(i).rect.right(), rights[i]);
        EXPECT_EQ(view->paintCells.at(i).title, titles[i]);
    }
    addDeals(25);
    EXPECT_EQ(view->rowCapacity, 10);
    // 25 deals less ten lines leaves deal 15 on the first line.
    EXPECT_EQ(view->firstRow, 15);
    // The main view never covers its host's area.
    EXPECT_TRUE(view->isHidden());
}

TEST_F(QuoteTraderDetailTest, DealsWithoutAnInstrumentAreDropped)
{
    list.instrumentDealDetailChanged(deal(0), InstrumentQuoteModel());
    EXPECT_TRUE(view->deals.isEmpty());
}

TEST_F(QuoteTraderDetailTest, ClickFramesAndDoubleClickPausesAndResumes)
{
    addDeals(25);
    QTest::mouseClick(&list, Qt::LeftButton, {}, lineCentre(2));
    EXPECT_EQ(view->selectedRow, 17);
    list.resize(300, 26 + 1 + 260 + 26 * 20);
    // Twenty-five deals, thirty lines: a click below the last deal clears.
    QTest::mouseClick(&list, Qt::LeftButton, {}, lineCentre(28));
    EXPECT_EQ(view->selectedRow, -1);
    // Back to ten lines, which brings the first row to 15 again; the check after the pause relies
    // on it.
    list.resize(300, 26 + 1 + 260);

    // Double-clicks on the header or below the deals change nothing.
    QTest::mouseDClick(&list, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_FALSE(view->paused);

    QTest::mouseDClick(&list, Qt::LeftButton, {}, lineCentre(3));
    EXPECT_TRUE(view->paused);
    addDeals(5);
    // While paused, new deals are stored but the lines stay put. Resuming jumps to the end: 30
    // deals less ten lines is 20.
    EXPECT_EQ(view->firstRow, 15);
    QTest::mouseDClick(&list, Qt::LeftButton, {}, lineCentre(3));
    EXPECT_FALSE(view->paused);
    EXPECT_EQ(view->firstRow, 20);
}

TEST_F(QuoteTraderDetailTest, WheelScrollsThreeLinesPerNotchWithinTheDeals)
{
    addDeals(25);
    // One notch is 15 degrees and moves three lines, upwards if positive. From 15, one notch gives
    // 12 and two more give 6; three more would give -3 and stop at 0. At the other end, -90 from 3
    // would give 21 and stops at 15, the last full page.
    struct Step
    {
        int degrees;
        int firstRow;
    } steps[] = {{15, 12}, {30, 6}, {45, 0}, {15, 0}, {-15, 3}, {-90, 15}, {-15, 15}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.degrees);
        view->wheelAt(step.degrees);
        EXPECT_EQ(view->firstRow, step.firstRow);
    }
    view->clearDeals();
    addDeals(4);
    // Four deals do not fill ten lines, so there is nowhere to scroll.
    view->wheelAt(15);
    EXPECT_EQ(view->firstRow, 0);
}

TEST_F(QuoteTraderDetailTest, ClearForgetsDealsQuoteAndFrame)
{
    addDeals(12);
    view->mousePressAt(lineCentre(1).x(), lineCentre(1).y());
    ASSERT_EQ(view->selectedRow, 3);
    view->paused = true;
    view->clearDeals();
    EXPECT_TRUE(view->deals.isEmpty());
    EXPECT_EQ(view->selectedRow, -1);
    EXPECT_EQ(view->firstRow, 0);
    EXPECT_FALSE(view->paused);
    EXPECT_TRUE(view->quote.instrumentID.isEmpty());
    list.instrumentDealDetailChanged(deal(0), quoteOf("ni2506"));
    EXPECT_EQ(view->quote.instrumentID, "ni2506");
}

TEST_F(QuoteTraderDetailTest, HistoryIsBoundedAndKeepsTheFrameOnItsDeal)
{
    const int limit = QuoteTraderDetailMainView::kMaxDeals;
    // Fills the history exactly to its limit, so the next deal is the first to push one out.
    for (int i = 0; i < limit; ++i)
        view->deals.append(deal(i));
    view->selectedRow = 5;
    list.instrumentDealDetailChanged(deal(limit), quoteOf("rb2505"));
    list.instrumentDealDetailChanged(deal(limit + 1), quoteOf("rb2505"));
    EXPECT_EQ(view->deals.size(), limit);
    EXPECT_EQ(view->deals.first().volume, 2);
    EXPECT_EQ(view->deals.last().volume, limit + 1);
    // Two deals were dropped at the front, so the index falls from 5 to 3 and still points at the
    // deal with volume 5.
    EXPECT_EQ(view->selectedRow, 3);
    EXPECT_EQ(view->firstRow, limit - 10);
}

TEST(QuoteTraderDetailNatureTest, NatureTexts)
{
    // The index is the code: 0 to 4 and 9 have texts of their own, 5 to 8 and 10 give dashes.
    const char *texts[] = {"双开", "开仓", "平仓", "换手", "双平", "--", "--", "--", "--", "未知", "--"};
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(QuoteTraderDetailMainView::natureText(code), texts[code]) << code;
}

TEST_F(QuoteTraderDetailTest, PriceColoursAgainstTheSettlement)
{
    ProductModel product;
    product.productID = "rb";
    product.name = "螺纹钢";
    product.tickDecimals = 1;
    product.valid = true;
    // The instrument leads to its product through productID, so both tables are filled. They
    // belong to process-wide singletons and outlast this test.
    MarketProductManager::instance()->setProducts({product});
    InstrumentModel instrument;
    instrument.instrumentID = "rb2505";
    instrument.productID = "rb";
    MarketInstrumentManager::instance()->setInstruments({instrument});

    list.instrumentDealDetailChanged(deal(0, 3501.0), quoteOf("rb2505"));
    list.instrumentDealDetailChanged(deal(1, 3499.0), quoteOf("rb2505"));
    list.instrumentDealDetailChanged(deal(2, 3500.0), quoteOf("rb2505"));
    // On a black image, a pixel that is not black was painted by the view.
    QImage image(list.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        view->paintView(&painter);
    }
    // The price column of each line holds pixels of its colour only.
    auto coloursIn = [&](int line) {
        QSet<QRgb> colours;
        const QRect cell(QPoint(85, view->bodyRect.top() + 26 * line), QPoint(169, view->bodyRect.top() + 26 * line + 25));
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (image.pixel(x, y) != qRgb(0, 0, 0))
                    colours.insert(image.pixel(x, y));
        return colours;
    };
    // Against a settlement of 3500, 3501 is red, 3499 green and 3500 itself white. Testing with
    // contains() leaves room for blended shades at the edges of the glyphs.
    EXPECT_TRUE(coloursIn(0).contains(qRgb(255, 0, 0)));
    EXPECT_TRUE(coloursIn(1).contains(qRgb(85, 255, 0)));
    EXPECT_TRUE(coloursIn(2).contains(qRgb(255, 255, 255)));
    EXPECT_FALSE(coloursIn(2).contains(qRgb(255, 0, 0)));

    // Without a settlement no price takes a direction colour.
    view->clearDeals();
    // 3400 would be green against the 3500 used above.
    list.instrumentDealDetailChanged(deal(0, 3400.0), quoteOf("rb2505", InstrumentQuoteModel::absentPrice));
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        view->paintView(&painter);
    }
    EXPECT_FALSE(coloursIn(0).contains(qRgb(85, 255, 0)));
}
} // namespace
