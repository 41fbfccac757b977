/*
 * Checks how a chart document manages its panes, series and graphs, and how its layout passes turn
 * what graphs report into pane rectangles, a time span and value ranges. A recording graph reports
 * preset times and values and counts the calls it receives, which shows whether a pass reached it.
 * The tests set up a document, run one pass with a paint context, and read the results from the
 * context, the panes or the series. Rectangles and ranges are results of a pass, so a changed
 * setting is followed by another pass before they are read again.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdGraphParam.h"
#include "quotedisplay/QdPaintContextClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace QuoteDisplay;

namespace {

// A graph that reports fixed times and values and counts the passes.
class RecordingGraph : public QdGraphObject
{
public:
    void OnDataUpdated() override { ++dataUpdates; }
    void OnTimeLayout(QdTimeLayoutContext &context) override
    {
        // Counted before reporting, so a count of 0 proves that the pass skipped the graph.
        ++timeLayouts;
        context.addTimeRange(begin, end);
    }
    void OnLayout(QdLayoutContext &context) override
    {
        ++layouts;
        seenSeries = context.getSeries();
        // A NaN low means the graph has no values to report. High is not tested, so a test that
        // sets low has to set high too.
        if (!std::isnan(low))
            context.addValueRange(low, high);
    }
    void OnPaint(QdPaintContext &) override {}
    void OnGetParams(QMap<QString, QString> &params) override { params.insert(key, QString::number(period)); }
    // A missing key gives an empty string, and the period then keeps its value. Text that is not a
    // number would set it to 0, because toInt returns 0 on failure.
    void OnSetParams(const QMap<QString, QString> &params) override
    {
        const QString value = params.value(key);
        if (!value.isEmpty())
            period = value.toInt();
    }

    // The period travels as text under this key: "12" in the map becomes 12 here, and 12 is
    // written out as "12".
    QString key = QStringLiteral("P0");
    int period = 5;
    QDateTime begin;
    QDateTime end;
    double low = NAN;
    double high = NAN;
    int dataUpdates = 0;
    int timeLayouts = 0;
    int layouts = 0;
    // The series of the latest OnLayout call; it stays null until a layout pass reaches the graph.
    QdSeries *seenSeries = nullptr;
};

// Gives access to members the tests read directly, such as rect, document and series. The pane
// must exist: getAxisAt returns null for a bad index, and this dereferences it unchecked.
QdAxisClass &pane(QdDocumentClass &document, int index)
{
    return static_cast<QdAxisClass &>(*document.getAxisAt(index));
}

TEST(QdDocumentTest, NewDocumentHasOneHeavyPane)
{
    QdDocumentClass document;
    ASSERT_EQ(document.getAxisCount(), 1);
    // Three times the 100000 an added pane gets, so with one added pane the first takes three
    // quarters of the height.
    EXPECT_EQ(document.getMainAxis()->getWeight(), 300000);
    EXPECT_EQ(document.getMainAxis()->getSeriesCount(), 1);
    EXPECT_EQ(document.getLeftMargin(), 54);
    EXPECT_EQ(document.getRightMargin(), 35);
    EXPECT_FALSE(document.getShowSubScale());
    EXPECT_EQ(document.getPalette().rise, QColor(255, 64, 64));
    EXPECT_EQ(document.getPalette().highlight, QColor(220, 220, 10));
    EXPECT_FALSE(document.getTimeScale());

    auto shared = QdDocument::Create();
    EXPECT_EQ(shared->getAxisCount(), 1);
}

TEST(QdDocumentTest, PanesAreAddedCutAndRenumbered)
{
    QdDocumentClass document;
    document.setAxisCount(3);
    ASSERT_EQ(document.getAxisCount(), 3);
    EXPECT_EQ(document.getAxisAt(1)->getWeight(), 100000);
    EXPECT_EQ(document.getAxisAt(2)->getIndex(), 2);
    EXPECT_EQ(pane(document, 2).document, &document);

    // The name marks the last pane, so the checks after the removal can tell that this very pane
    // moved from index 2 to 1 and that its stored index followed.
    document.getAxisAt(2)->setName("third");
    document.removeAxis(1);
    ASSERT_EQ(document.getAxisCount(), 2);
    EXPECT_EQ(document.getAxisAt(1)->getName(), "third");
    EXPECT_EQ(document.getAxisAt(1)->getIndex(), 1);

    // Removing an index out of range does nothing, and looking one up gives null instead of
    // failing.
    document.removeAxis(7);
    document.removeAxis(-1);
    EXPECT_EQ(document.getAxisCount(), 2);
    EXPECT_EQ(document.getAxisAt(2), nullptr);
    EXPECT_EQ(document.getAxisAt(-1), nullptr);

    // A document keeps at least one pane, so a count of 0 is treated as 1.
    document.setAxisCount(0);
    EXPECT_EQ(document.getAxisCount(), 1);
    EXPECT_EQ(document.getMainAxis()->getWeight(), 300000); // the first pane was kept

    QdAxis *added = document.addAxis();
    EXPECT_EQ(added->getIndex(), 1);
    document.clearAxes();
    ASSERT_EQ(document.getAxisCount(), 1);
    // Clearing puts a new pane with the ordinary weight in place of the first one, unlike
    // setAxisCount(0) above, which kept the pane and its 300000. The new pane must point back to
    // the document as well.
    EXPECT_EQ(document.getMainAxis()->getWeight(), 100000);
    EXPECT_EQ(pane(document, 0).document, &document);
}

TEST(QdDocumentTest, SeriesAreAddedCutAndRenumbered)
{
    QdDocumentClass document;
    QdAxis *axis = document.getMainAxis();
    axis->setSeriesCount(3);
    EXPECT_EQ(axis->getSeriesAt(2)->getIndex(), 2);
    // A negative count ends at one series, just as a pane count of 0 ends at one pane. The next
    // series added then gets index 1.
    axis->setSeriesCount(-4);
    EXPECT_EQ(axis->getSeriesCount(), 1);
    EXPECT_EQ(axis->addSeries()->getIndex(), 1);
    EXPECT_EQ(axis->getSeriesAt(2), nullptr);
    axis->getMainSeries()->setName("PRICE");
    axis->clearSeries();
    EXPECT_EQ(axis->getSeriesCount(), 1);
    // The empty name shows that clearing replaced the main series rather than keeping it and
    // dropping the others.
    EXPECT_TRUE(axis->getMainSeries()->getName().isEmpty());
}

TEST(QdDocumentTest, RemoveGraphTakesTheFirstCopyOnly)
{
    QdSeriesClass series;
    auto a = std::make_shared<RecordingGraph>();
    auto b = std::make_shared<RecordingGraph>();
    series.addGraph(a);
    series.addGraph(b);
    // The same graph may be in a series twice. Removing it from a, b, a leaves b, a: the earliest
    // entry goes and the order of the rest is kept.
    series.addGraph(a);
    EXPECT_TRUE(series.removeGraph(a));
    ASSERT_EQ(series.graphs.size(), 2u);
    EXPECT_EQ(series.graphs[0], b);
    EXPECT_EQ(series.graphs[1], a);
    // A graph that was not added is compared by identity, not by type, so another RecordingGraph
    // is not found and the result is false.
    EXPECT_FALSE(series.removeGraph(std::make_shared<RecordingGraph>()));
    series.clearGraphs();
    EXPECT_TRUE(series.graphs.empty());
}

TEST(QdDocumentTest, GraphParamsRoundTripWithFullWeights)
{
    QdDocumentClass document;
    document.addAxis();
    auto graph = std::make_shared<RecordingGraph>();
    // The graph is attached before the parameters are set, so that setGraphParam has a graph to
    // hand them to.
    document.getAxisAt(1)->getMainSeries()->addGraph(graph);

    QdGraphParam main;
    document.getGraphParam(0, main);
    EXPECT_EQ(main.weight, 300000);

    QdGraphParam param;
    param.type = "BAR-MACD";
    param.inverted = true;
    param.weight = 250000;
    param.precision = 3;
    param.params.insert("P0", "12");
    document.getAxisAt(1)->setGraphParam(param);
    // The text "12" reached the graph through OnSetParams and replaced its default period of 5.
    EXPECT_EQ(graph->period, 12);
    EXPECT_EQ(document.getAxisAt(1)->getMainSeries()->getPrecision(), 3);

    QdGraphParam read;
    document.getGraphParam(1, read);
    EXPECT_EQ(read.type, "BAR-MACD");
    EXPECT_TRUE(read.inverted);
    // The weight comes back as it was set, not scaled to a percentage or to the sum of the panes.
    EXPECT_EQ(read.weight, 250000);
    EXPECT_EQ(read.precision, 3);
    EXPECT_EQ(read.params.value("P0"), "12");

    // Writing back what was read keeps the 3:1 split.
    QdGraphParam first;
    document.getGraphParam(0, first);
    document.getMainAxis()->setGraphParam(first);
    EXPECT_EQ(document.getMainAxis()->getWeight(), 300000);

    // Weight 0 (or below) keeps the pane's weight.
    param.weight = 0;
    document.getAxisAt(1)->setGraphParam(param);
    EXPECT_EQ(document.getAxisAt(1)->getWeight(), 250000);
    param.weight = -5;
    document.getAxisAt(1)->setGraphParam(param);
    EXPECT_EQ(document.getAxisAt(1)->getWeight(), 250000);
}

TEST(QdDocumentTest, GraphParamOfAMissingPaneIsRefused)
{
    QdDocumentClass document;
    // A new document has one pane, so 0 is the only valid index and 1 is the first one past the
    // end.
    for (int index : {-1, 1, 50, 101}) {
        QdGraphParam param;
        try {
            document.getGraphParam(index, param);
            // FAIL returns from the whole test, so the first index that does not throw also ends
            // the loop.
            FAIL() << index;
        } catch (const std::invalid_argument &e) {
            // The text is compared byte by byte, so this file and the source of the message need
            // the same encoding.
            EXPECT_STREQ(e.what(), "axisIndex 参数有误");
        }
    }
}

TEST(QdDocumentTest, PanesShareTheHeightByWeight)
{
    QdDocumentClass document;
    document.addAxis();
    QdPaintContextClass context;
    // The time axis takes 32 of the 432 pixels. Weights of 300000 and 100000 split the other 400
    // into 300 and 100.
    context.plotRect = QRectF(0, 0, 800, 432); // 400 px of panes above the time axis
    document.layoutAxisPlotRect(context);
    EXPECT_EQ(pane(document, 0).rect, QRectF(0, 0, 800, 300));
    EXPECT_EQ(pane(document, 1).rect, QRectF(0, 300, 800, 100));
    // The plot area leaves the left margin of 54, 16 pixels at the top and, with the sub-scale
    // off, 5 at the right: 741 wide and 300 - 16 = 284 high.
    EXPECT_EQ(document.getAxisAt(0)->getPlotRect(), QRectF(54, 16, 800 - 54 - 5, 284));

    document.setShowSubScale(true);
    document.layoutAxisPlotRect(context);
    // With the sub-scale on, the right margin of 35 replaces the 5 pixels, so the width is 711.
    // The second pane starts at 300, so its plot area starts at 316 and is 84 high.
    EXPECT_EQ(document.getAxisAt(1)->getPlotRect(), QRectF(54, 316, 800 - 54 - 35, 84));

    // No weight at all: the first pane alone, over the widget less 25 px.
    document.getAxisAt(0)->setWeight(0);
    document.getAxisAt(1)->setWeight(0);
    document.layoutAxisPlotRect(context);
    EXPECT_EQ(document.getAxisAt(0)->getRect(), QRectF(0, 0, 800, 407));
    EXPECT_TRUE(document.getAxisAt(1)->getRect().isEmpty());
}

TEST(QdDocumentTest, HitTestsFindSubPanesAndSelectors)
{
    QdDocumentClass document;
    document.addAxis();
    QdPaintContextClass context;
    context.plotRect = QRectF(0, 0, 800, 432);
    document.layoutAxisPlotRect(context);
    EXPECT_EQ(document.getSubAxisAt(QPoint(100, 100)), -1); // the first pane is never reported
    EXPECT_EQ(document.getSubAxisAt(QPoint(100, 350)), 1);
    // A y of 420 is below the last pane, which ends at 400, and falls in the strip of the time
    // axis.
    EXPECT_EQ(document.getSubAxisAt(QPoint(100, 420)), -1);

    // The selector rectangle is set by hand because this test runs no paint pass.
    pane(document, 1).selectorRect = QRectF(700, 300, 40, 16);
    QPoint inside(710, 305);
    EXPECT_EQ(document.getAxisTextAt(inside), 1);
    // The point is passed by reference: a hit moves it to the lower left corner of the selector,
    // (700, 300 + 16). A miss, tested next, leaves it as it was.
    EXPECT_EQ(inside, QPoint(700, 316));
    QPoint outside(10, 10);
    EXPECT_EQ(document.getAxisTextAt(outside), -1);
    EXPECT_EQ(outside, QPoint(10, 10));
}

TEST(QdDocumentTest, TimeLayoutWidensTheDataSpanOverVisibleGraphs)
{
    QdDocumentClass document;
    document.addAxis();
    auto early = std::make_shared<RecordingGraph>();
    early->begin = bj(2026, 12, 11, 9, 0);
    early->end = bj(2026, 12, 11, 10, 0);
    auto late = std::make_shared<RecordingGraph>();
    late->begin = bj(2026, 12, 11, 9, 30);
    late->end = bj(2026, 12, 11, 14, 0);
    auto hidden = std::make_shared<RecordingGraph>();
    // If this graph were counted, it would pull the start back by ten days, so the expected 09:00
    // also proves that hidden graphs are left out.
    hidden->begin = bj(2026, 12, 1, 9, 0);
    hidden->visible = false;
    document.getAxisAt(0)->getMainSeries()->addGraph(early);
    document.getAxisAt(1)->getMainSeries()->addGraph(late);
    document.getAxisAt(1)->getMainSeries()->addGraph(hidden);

    QdPaintContextClass context;
    document.runTimeLayout(context);
    EXPECT_EQ(context.dataBeginTime, bj(2026, 12, 11, 9, 0));
    // The span is the union of both panes: the early graph gives the start and the late one the
    // end, although neither covers it all.
    EXPECT_EQ(context.dataEndTime, bj(2026, 12, 11, 14, 0));
    EXPECT_EQ(hidden->timeLayouts, 0);

    // With nothing to report the span stays inverted (later than any data).
    QdDocumentClass empty;
    // The context still holds the span of the first document, so this also checks that the pass
    // resets it before collecting.
    empty.runTimeLayout(context);
    EXPECT_TRUE(context.dataEndTime.isNull());
    EXPECT_EQ(context.dataBeginTime.date().year(), 10000);
}

TEST(QdDocumentTest, LayoutGivesEachSeriesItsValueRange)
{
    QdDocumentClass document;
    QdAxis *axis = document.getMainAxis();
    axis->addSeries();
    auto price = std::make_shared<RecordingGraph>();
    price->low = 98;
    price->high = 102;
    auto reversed = std::make_shared<RecordingGraph>(); // reports 5..3
    reversed->low = 5;
    reversed->high = 3;
    auto hidden = std::make_shared<RecordingGraph>();
    // A range this wide would swallow 98 to 102, so the check on the first series fails if a
    // hidden graph is counted.
    hidden->low = -1000;
    hidden->high = 1000;
    hidden->visible = false;
    axis->getSeriesAt(0)->addGraph(price);
    axis->getSeriesAt(0)->addGraph(hidden);
    axis->getSeriesAt(1)->addGraph(reversed);

    QdPaintContextClass context;
    document.runLayout(context);
    const QdAxisClass &p = pane(document, 0);
    // The range is taken over as reported, with no padding added.
    EXPECT_EQ(p.series[0].minValue, 98);
    EXPECT_EQ(p.series[0].maxValue, 102);
    EXPECT_EQ(p.series[1].minValue, 0);   // 5..3: nothing usable
    EXPECT_EQ(p.series[1].maxValue, 100);
    // The context names the series being laid out, which is how a graph attached to several series
    // can tell them apart.
    EXPECT_EQ(price->seenSeries, document.getMainAxis()->getSeriesAt(0));
    EXPECT_EQ(hidden->dataUpdates, 1);    // told of new data even when hidden
    EXPECT_EQ(hidden->layouts, 0);

    QdDocumentClass nothing;
    // A series without graphs falls back to 0 to 100, the same as one whose graph reported an
    // unusable range.
    nothing.runLayout(context);
    EXPECT_EQ(pane(nothing, 0).series[0].minValue, 0);
    EXPECT_EQ(pane(nothing, 0).series[0].maxValue, 100);
}

TEST(QdDocumentTest, DefaultSubScaleShowsTheSecondSeriesValue)
{
    QdDocumentClass document;
    QdAxisClass &axis = pane(document, 0);
    axis.addSeries();
    axis.series[1].minValue = 0;
    axis.series[1].maxValue = 1000;
    axis.series[1].precision = 0;
    QdPaintContextClass context;
    context.axis = &axis;
    context.plotRect = QRectF(0, 0, 100, 100);

    // Fetched once while the sub-scale is off and called again after it is switched on: the
    // function has to read the setting at each call, not when it is fetched.
    const QdSubScaleFunction subScale = axis.getSubScaleFunction();
    EXPECT_TRUE(subScale(context, 25).text.isEmpty()); // sub-scale off
    document.setShowSubScale(true);
    const QdSubScaleResult shown = subScale(context, 25);
    // A y of 25 on a plot 100 high is three quarters of the way up, and 0.75 of the range 0 to
    // 1000 is 750. Precision 0 drops the decimals.
    EXPECT_EQ(shown.text, "750");
    EXPECT_FALSE(shown.color.isValid());

    axis.setSubScaleFunction([](QdPaintContext &, double) { return QdSubScaleResult{Qt::red, "x"}; });
    EXPECT_EQ(axis.getSubScaleFunction()(context, 0).text, "x");
    // An empty function restores the default instead of leaving the pane with nothing to call.
    axis.setSubScaleFunction({});
    EXPECT_EQ(axis.getSubScaleFunction()(context, 25).text, "750");
}

} // namespace
