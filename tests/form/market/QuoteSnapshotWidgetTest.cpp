/*
 * Drives the snapshot panel through showQuote() and updateQuote() and reads the result back from
 * its child widgets, found by object name. The instruments are put into the shared manager once,
 * and each test gets a fresh panel. The tests cover the switch between the layouts with and
 * without depth, the wrapping of long titles, and the texts and colours for present and absent
 * values. Renaming a child in the panel's form breaks the lookups here.
 */
#include "form/market/QuoteSnapshotWidget.h"
#include "manager/market/MarketInstrumentManager.h"

#include "QuoteTestData.h"

#include "coreWidgets/ElidedLabel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

// The manager outlives the single tests, so the suite fills it once. A test must not change the
// instruments, or those running after it would see other titles and layouts.
class QuoteSnapshotWidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstrumentModel index = quoteTestInstrument("IF2402", "IF", "CFFEX");
        index.instrumentName = QStringLiteral("沪深300股指2402");
        MarketInstrumentManager::instance()->setInstruments({quoteTestInstrument("rb2505", "rb", "SHFE"),
                                                             quoteTestInstrument("IF2506", "IF", "CFFEX"),
                                                             quoteTestInstrument("CL2506.NYMEX", "CL", "NYMEX"),
                                                             index});
    }

    // The name must match an existing label: the result of findChild() is used without a null
    // check, here and in the two helpers below.
    QString text(const char *name) const { return widget.findChild<QLabel *>(name)->text(); }
    // The colour the label's text is drawn in, as rgb(r, g, b).
    QString style(const char *name) const
    {
        QLabel *label = widget.findChild<QLabel *>(name);
        // A style sheet reaches the palette only when the widget is polished, which Qt otherwise
        // does on first showing. Most tests never show the panel, so without this call the colour
        // read could be the default one.
        label->ensurePolished();
        const QColor c = label->palette().color(label->foregroundRole());
        return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
    }
    int points(const char *name) const { return widget.findChild<QLabel *>(name)->font().pointSize(); }
    bool depthShown() const
    {
        // isHidden() tells whether the group itself is hidden. isVisible() would be false for both
        // groups as long as the panel is not on screen.
        return !widget.findChild<QWidget *>("widget_4")->isHidden() && !widget.findChild<QWidget *>("widget_3")->isHidden();
    }

    QuoteSnapshotWidget widget;
};

// IF2506 comes before and after rb2505, so the depth groups are switched on, off and on again in
// one panel. The last case leaves them shown with a minimum height of 520, which the unknown
// instrument afterwards must not alter.
TEST_F(QuoteSnapshotWidgetTest, DepthAndTitleFollowTheInstrument)
{
    struct Case
    {
        QString id;
        bool depth;
        int minimumHeight;
        QString title;
    } cases[] = {
        {"IF2506", false, 300, "螺纹IF2506（IF2506）"},
        {"rb2505", true, 520, "螺纹rb2505（rb2505）"},
        {"IF2506", false, 300, "螺纹IF2506（IF2506）"},
        {"CL2506.NYMEX", true, 520, "螺纹CL2506.NYMEX（CL2506.NYMEX）"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // The first argument serves as the title only when the manager does not know the quote's
        // instrument, so "fallback" must not appear for these four.
        widget.showQuote("fallback", quoteTestQuote(c.id, 3510), 0);
        EXPECT_EQ(depthShown(), c.depth);
        EXPECT_EQ(widget.minimumHeight(), c.minimumHeight);
        EXPECT_EQ(text("instrumentID"), c.title);
    }
    // Unknown: the fallback title, the depth layout left as it was.
    widget.showQuote("zz9999", quoteTestQuote("zz9999", 3510), 0);
    EXPECT_EQ(text("instrumentID"), "zz9999");
    EXPECT_TRUE(depthShown());
    EXPECT_EQ(widget.minimumHeight(), 520);
}

// A title wider than the panel (the chart window's is 245 pixels) goes on
// two lines, the name above the instrument id, both whole, and the label
// grows to hold them; at its own width the title takes one line.
TEST_F(QuoteSnapshotWidgetTest, ALongTitleGoesOnTwoLinesWhole)
{
    widget.resize(245, 600);
    widget.show();
    widget.showQuote("fallback", quoteTestQuote("IF2402", 3386.4f), 1);
    // Applies the layout at once; otherwise the label would keep its old geometry until the event
    // loop handled the layout request.
    widget.layout()->activate();
    auto *title = widget.findChild<ElidedLabel *>("instrumentID");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("沪深300股指2402（IF2402）"));
    const int room = title->contentsRect().width();
    // Makes sure the title really is too wide for the label, since the wrapping checks below would
    // mean nothing if it fitted.
    ASSERT_GT(QFontMetricsF(title->font()).horizontalAdvance(title->text()), room);
    EXPECT_EQ(title->shownText(), QStringLiteral("沪深300股指2402\n（IF2402）"));
    for (const QString &line : title->shownText().split('\n'))
        EXPECT_LE(QFontMetricsF(title->font()).horizontalAdvance(line), room) << line.toStdString();
    EXPECT_GE(title->height(), 2 * title->fontMetrics().lineSpacing());

    // The extra 40 pixels leave room for the margins around the label, so the title gets at least
    // its full width.
    widget.resize(title->sizeHint().width() + 40, 600);
    widget.layout()->activate();
    EXPECT_EQ(title->shownText().toStdString(), title->text().toStdString());
}

// With a last price of 103.5 over a settlement of 100 the change is 3.50, or 3.50%, in red. The
// first level's 30 bid and 10 ask set the bar to 75, and the -1 of the second bid volume shows as
// two dashes.
TEST_F(QuoteSnapshotWidgetTest, ValuesOfAFullFillAndOfAPush)
{
    InstrumentQuoteModel quote = quoteTestQuote("rb2505", 103.5f, 100.0f);
    quote.bidVolume1 = 30;
    quote.askVolume1 = 10;
    quote.bidVolume2 = -1;
    quote.askPrice2 = 104.0f;
    quote.askVolume2 = 5;
    quote.openInterest = -1;
    widget.showQuote("rb2505", quote, 2);
    EXPECT_EQ(text("lastprice"), "103.50");
    EXPECT_EQ(style("lastprice"), "rgb(255, 0, 0)");
    EXPECT_EQ(text("upsAndDowns"), "3.50");
    EXPECT_EQ(text("range"), "3.50%");
    EXPECT_EQ(text("buy2volumn"), "--");
    EXPECT_EQ(text("sell2price"), "104.00");
    EXPECT_EQ(text("sell2volumn"), "5");
    EXPECT_EQ(text("buy1Volumn"), "30");
    EXPECT_EQ(style("buy1Price"), "rgb(255, 0, 0)");
    EXPECT_EQ(points("buy1Price"), 14);
    EXPECT_EQ(text("preSettlementPrice"), "100.00");
    EXPECT_EQ(text("openInterest"), "--");
    EXPECT_EQ(text("acceptVolumn"), "123456");
    EXPECT_EQ(text("lastTradeVolume"), "0");
    EXPECT_EQ(widget.findChild<QProgressBar *>("progressBar")->value(), 75);

    // The same quote sent as a push shows an absent open interest as one dash, where the full fill
    // shows two. These are the two forms of QuoteSnapshotFormat::openInterest().
    widget.updateQuote(QString(), quote, 2);
    EXPECT_EQ(text("openInterest"), "-");
}

// The quote starts from its defaults and gets only a settlement, a bid and a bid volume. The bid
// of 3499 lies below 3500 and so is green, while the fields left alone stay grey.
TEST_F(QuoteSnapshotWidgetTest, AbsentValuesShowGreyDashesAndNoChange)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = "rb2505";
    quote.preSettlementPrice = 3500.0f;
    quote.bidPrice1 = 3499.0f;
    quote.bidVolume1 = 4;
    widget.showQuote("rb2505", quote, 0);
    const QString grey = "rgb(160, 160, 160)";
    for (const char *name : {"lastprice", "openprice", "highPrice", "upperLimitPrice", "upsAndDowns", "range"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text(name), "-");
        EXPECT_EQ(style(name), grey);
    }
    EXPECT_EQ(style("sell1Price"), grey);
    EXPECT_EQ(style("buy1Price"), "rgb(85, 255, 0)");
    // The ask side is absent: the bar shows no share at all.
    EXPECT_EQ(widget.findChild<QProgressBar *>("progressBar")->value(), -1);

    // Now the price is there but the settlement is not: the price appears in white because there
    // is nothing to compare it with, and no change can be worked out.
    quote.lastPrice = 3510.0f;
    quote.preSettlementPrice = InstrumentQuoteModel::absentPrice;
    widget.updateQuote(QString(), quote, 0);
    EXPECT_EQ(text("lastprice"), "3510");
    EXPECT_EQ(style("lastprice"), "rgb(255, 255, 255)");
    EXPECT_EQ(text("upsAndDowns"), "-");
    EXPECT_EQ(text("preSettlementPrice"), "-");
}
} // namespace
