/*
 * Drives the bar and tick chart controls through their graph settings and checks the document of
 * panes, series and graphs that results. A pane is chosen by index and its content by a type text
 * such as "BAR-PRICE-BOLL", whose parts select the family, the graph and an overlay. The bar
 * control adds panes on demand, while the tick control starts with two and keeps them. Several
 * tests compare graph pointers, because panes may share one graph and a repeated setting may
 * either reuse or replace it.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdAxisClass.h"
#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarMACDGraph.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "quotedisplay/QdTickGraph.h"
#include "quotedisplay/QdTickWidgetControl.h"
#include "quotedisplay/QdTrendGraph.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace QuoteDisplay;

namespace {

// A bar control with an empty bar list, ready for settings. The order of the members matters:
// parent is built before its address goes to the control, and bars exists before the constructor
// body hands it over.
struct ControlRig
{
    ControlRig()
        : control(new QdBarWidgetControl(&parent))
    {
        control->setBars(bars);
    }

    // The cast is unchecked and relies on the control's document being a QdDocumentClass. Tests
    // read the panes through it, as they need more than the settings the control gives back.
    QdDocumentClass &document() { return static_cast<QdDocumentClass &>(control->getDocument()); }
    // The pane must already exist; asking for it does not add one.
    QdAxisClass &pane(int i) { return document().axes[size_t(i)]; }

    // Only the type is filled in, so the other settings keep the defaults of QdGraphParam.
    static QdGraphParam param(const QString &type)
    {
        QdGraphParam p;
        p.type = type;
        return p;
    }

    QWidget parent;
    QdBarWidgetControl *control;
    std::shared_ptr<QdBarList> bars = std::make_shared<QdBarList>();
};

TEST(QdWidgetControl, WidgetBelongsToTheParent)
{
    ControlRig rig;
    EXPECT_EQ(rig.control->getWidget()->parent(), &rig.parent);
    EXPECT_EQ(rig.control->getWidget()->objectName(), "BarQuoteDisplay");
}

TEST(QdWidgetControl, IndicatorTypesFillThePaneWithTheirGraph)
{
    struct Case
    {
        QString type;
        QString label;
        QColor color;
    };
    const Case cases[] = {
        {"BAR-MACD", "MACD", QColor(200, 200, 255)},
        {"BAR-KDJ", "KDJ", QColor(255, 200, 200)},
        {"BAR-RSI", "RSI", QColor(200, 255, 200)},
        {"BAR-VO", "成交量-持仓量", QColor(Qt::green)},
        {"TREND-VO", "成交量-持仓量", QColor(Qt::green)},
    };
    for (const Case &c : cases) {
        // A new rig for each type, so a pane left by the previous type cannot make the next one
        // pass.
        ControlRig rig;
        rig.control->setGraphParam(1, ControlRig::param(c.type));
        QdAxisClass &pane = rig.pane(1);
        EXPECT_EQ(pane.name, c.type);
        EXPECT_EQ(pane.label, c.label);
        EXPECT_EQ(pane.color, c.color);
        ASSERT_FALSE(pane.series.empty());
        EXPECT_EQ(pane.series.front().graphs.size(), 1u);
        // Volume and open interest are two series drawn by one graph object, so the pointers are
        // compared, not the contents. The other types have a series named after the type itself.
        if (c.type.endsWith("-VO")) {
            ASSERT_EQ(pane.series.size(), 2u);
            EXPECT_EQ(pane.series[0].name, "VOLUME");
            EXPECT_EQ(pane.series[1].name, "OPENINTEREST");
            EXPECT_EQ(pane.series[0].graphs.front(), pane.series[1].graphs.front());
        } else {
            EXPECT_EQ(pane.series.front().name, c.type);
        }
    }
}

TEST(QdWidgetControl, PaneIndexBeyondTheCountAddsDefaultPanes)
{
    ControlRig rig;
    // A new control has one pane, index 0. Setting index 3 therefore adds 1 and 2 as fillers and 3
    // for the graph, four in all.
    rig.control->setGraphParam(3, ControlRig::param("BAR-MACD"));
    ASSERT_EQ(rig.control->getAxisCount(), 4);
    for (int i : {1, 2}) {
        EXPECT_EQ(rig.pane(i).weight, 100000);
        // A filler pane has a series but no graph in it, so code that walks the panes must allow
        // for an empty graph list.
        ASSERT_EQ(rig.pane(i).series.size(), 1u);
        EXPECT_TRUE(rig.pane(i).series.front().graphs.empty());
    }
}

TEST(QdWidgetControl, PriceOverlaysFromTheThirdPartOfTheType)
{
    ControlRig rig;
    rig.control->setGraphParam(0, ControlRig::param("BAR-PRICE-BOLL"));
    // Kept as a plain pointer to tell later whether the pane still holds the same graph object.
    auto *graph = dynamic_cast<QdBarGraph *>(rig.pane(0).series.front().graphs.front().get());
    ASSERT_NE(graph, nullptr);
    // The third part switches on its own overlay and leaves the other three off.
    EXPECT_TRUE(graph->showBOLL);
    EXPECT_FALSE(graph->showMA);
    EXPECT_FALSE(graph->showEXPMA);
    EXPECT_FALSE(graph->showENE);
    EXPECT_EQ(rig.pane(0).label, "BOLL");
    EXPECT_EQ(rig.pane(0).color, QColor(Qt::white));

    // Two parts keep the switches and the label; the colour is yellow.
    QdGraphParam plain = ControlRig::param("BAR-PRICE");
    plain.params.insert("cliptext", "日线");
    plain.params.insert("ins", "rb2705");
    // Applied to the same pane, so the graph must be reused: a new one would lose the BOLL switch.
    // The "cliptext" entry becomes the pane's title and "ins" its instrument text.
    rig.control->setGraphParam(0, plain);
    EXPECT_EQ(rig.pane(0).series.front().graphs.front().get(), graph);
    EXPECT_TRUE(graph->showBOLL);
    EXPECT_EQ(rig.pane(0).label, "BOLL");
    EXPECT_EQ(rig.pane(0).color, QColor(Qt::yellow));
    EXPECT_EQ(rig.pane(0).title, "日线");
    EXPECT_EQ(rig.pane(0).instrumentText, "rb2705");

    // The volume pane shares the price pane's graph.
    rig.control->setGraphParam(1, ControlRig::param("BAR-VO"));
    EXPECT_EQ(rig.pane(1).series.front().graphs.front().get(), graph);
}

TEST(QdWidgetControl, SecondMacdReplacesTheFirst)
{
    ControlRig rig;
    rig.control->setGraphParam(2, ControlRig::param("BAR-MACD"));
    // A weak pointer, so the test does not keep the first graph alive itself. It expires only if
    // the control has let go of every reference.
    std::weak_ptr<QdGraphObject> first = rig.pane(2).series.front().graphs.front();
    rig.control->setGraphParam(2, ControlRig::param("BAR-MACD"));
    EXPECT_TRUE(first.expired());
    // Still one series with one graph: the second setting took the place of the first and was not
    // added beside it.
    ASSERT_EQ(rig.pane(2).series.size(), 1u);
    EXPECT_EQ(rig.pane(2).series.front().graphs.size(), 1u);
    EXPECT_NE(dynamic_cast<QdBarMACDGraph *>(rig.pane(2).series.front().graphs.front().get()), nullptr);
}

TEST(QdWidgetControl, PaneIndexesOutsideZeroToHundredThrow)
{
    ControlRig rig;
    // 101 is the first index above the range and -1 the first below it. ADD_FAILURE, unlike FAIL,
    // lets the loop go on to the remaining indexes.
    for (int index : {101, -1, 1000}) {
        try {
            rig.control->setGraphParam(index, ControlRig::param("BAR-MACD"));
            ADD_FAILURE() << index;
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "axisIndex 参数有误");
        }
        QdGraphParam out;
        EXPECT_THROW(rig.control->getGraphParam(index, out), std::invalid_argument);
    }
    // The index is refused before any pane is added, so the control still has its single pane.
    EXPECT_EQ(rig.control->getAxisCount(), 1);
}

TEST(QdWidgetControl, IndexesWithoutAPaneThrowOnReading)
{
    ControlRig rig;
    rig.control->setGraphParam(1, ControlRig::param("BAR-VO"));
    QdGraphParam out;
    // Panes 0 and 1 exist, so 2 is already refused. Reading does not add panes as setting does,
    // even for an index within the allowed range.
    for (int index : {2, 50, 100}) {
        try {
            rig.control->getGraphParam(index, out);
            ADD_FAILURE() << index;
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "axisIndex 参数有误");
        }
    }
    EXPECT_NO_THROW(rig.control->getGraphParam(1, out));
    EXPECT_EQ(out.type, "BAR-VO");
}

TEST(QdWidgetControl, TickControlTakesThePaneSettingsOfARecord)
{
    QWidget parent;
    auto *control = new QdTickWidgetControl(&parent);
    auto &document = static_cast<QdDocumentClass &>(control->getDocument());
    QdGraphParam param;
    // The type is the name the tick control gives its first pane.
    param.type = QStringLiteral("闪电图");
    param.inverted = true;
    param.weight = 300;
    param.precision = 3;
    control->setGraphParam(0, param);
    EXPECT_TRUE(document.axes[0].inverted);
    EXPECT_EQ(document.axes[0].weight, 300);
    EXPECT_EQ(document.axes[0].series.front().precision, 3);
    // Read back into a fresh record, so the values can only have come from the control.
    QdGraphParam out;
    control->getGraphParam(0, out);
    EXPECT_TRUE(out.inverted);
    EXPECT_EQ(out.precision, 3);
    // The tick graph stays in both panes; a pane the control lacks is refused.
    EXPECT_NE(dynamic_cast<QdTickGraph *>(document.axes[0].series.front().graphs.front().get()), nullptr);
    // The control has panes 0 and 1. Where the bar control would add a third, this one throws and
    // the count stays at two.
    EXPECT_THROW(control->setGraphParam(2, param), std::invalid_argument);
    EXPECT_EQ(document.axes.size(), 2u);
}

TEST(QdWidgetControl, UnknownTypeChangesNothing)
{
    ControlRig rig;
    rig.control->setGraphParam(2, ControlRig::param("BAR-XYZ"));
    // The type is examined before panes are added: with index 2, not even the fillers appear.
    EXPECT_EQ(rig.control->getAxisCount(), 1);
    EXPECT_TRUE(rig.pane(0).name.isEmpty());
}

TEST(QdWidgetControl, TimeShareSubScaleShowsThePercentageAgainstTheBase)
{
    ControlRig rig;
    // Set before the graph exists, so the graph must receive it when it is made. The change to
    // 98.5 at the end must reach the graph already in the pane.
    rig.control->setBaseValue(100);
    rig.control->setGraphParam(0, ControlRig::param("TREND-PRICE"));
    QdAxisClass &pane = rig.pane(0);
    EXPECT_EQ(pane.title, "分时图");
    EXPECT_EQ(pane.color, QColor(Qt::yellow));
    auto *trend = dynamic_cast<QdTrendGraph *>(pane.series.front().graphs.front().get());
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(trend->getBaseValue(), 100);

    QdPaintContextClass context;
    QdPalette palette;
    context.palette = &palette;
    context.plotRect = QRectF(0, 0, 100, 100);
    context.maxValue = 100;
    context.minValue = 97;
    // The value falls by 3 over a height of 100, so y 50 is 100 - 1.5 = 98.5, which is 1.5% below
    // the base of 100. The text has no sign; only the colour tells a fall from a rise, and a value
    // equal to the base takes the fall colour.
    context.valueSpan = 3;
    struct Case
    {
        double y;
        QString text;
        QColor color;
    };
    // y 50 is 98.5, y 0 is 100 (not above the base), y -50 is 101.5.
    for (const Case &c : {Case{50, "1.50%", palette.fall}, Case{0, "0.00%", palette.fall},
                          Case{-50, "1.50%", palette.rise}}) {
        const QdSubScaleResult result = pane.subScaleFunction(context, c.y);
        EXPECT_EQ(result.text, c.text) << c.y;
        EXPECT_EQ(result.color, c.color) << c.y;
    }
    rig.control->setBaseValue(98.5);
    EXPECT_EQ(trend->getBaseValue(), 98.5);
}

TEST(QdWidgetControl, GraphParamsRoundTrip)
{
    ControlRig rig;
    std::vector<QdGraphParam> params = {ControlRig::param("BAR-PRICE-MA"), ControlRig::param("BAR-VO"),
                                        ControlRig::param("BAR-RSI")};
    params[2].precision = 2;
    // The position in the list is the pane index, so this fills panes 0, 1 and 2.
    rig.control->setGraphParams(params);
    // Longer than the number of panes on purpose: getGraphParams must cut the list to three and
    // not leave default entries at its end.
    std::vector<QdGraphParam> out(7);
    rig.control->getGraphParams(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, "BAR-PRICE-MA");
    EXPECT_EQ(out[1].type, "BAR-VO");
    EXPECT_EQ(out[2].type, "BAR-RSI");
    EXPECT_EQ(out[2].precision, 2);
}

TEST(QdWidgetControl, TickControlBuildsPriceAndVolumePanes)
{
    QWidget parent;
    auto *control = new QdTickWidgetControl(&parent);
    auto &document = static_cast<QdDocumentClass &>(control->getDocument());
    // Both panes come from the constructor, with no setting applied.
    ASSERT_EQ(document.axes.size(), 2u);
    EXPECT_EQ(document.axes[0].name, "闪电图");
    EXPECT_EQ(document.axes[0].series.front().name, "PRICE");
    EXPECT_EQ(document.axes[1].name, "成交量-持仓量");
    ASSERT_EQ(document.axes[1].series.size(), 2u);
    EXPECT_EQ(document.axes[1].series[0].precision, 0);
    EXPECT_EQ(document.axes[1].series[1].name, "OPENINTEREST");
    // One tick graph serves the price pane and the volume pane, so the pointers must be equal.
    EXPECT_EQ(document.axes[0].series.front().graphs.front(), document.axes[1].series[1].graphs.front());
    EXPECT_NE(dynamic_cast<QdTickGraph *>(document.axes[0].series.front().graphs.front().get()), nullptr);
}

} // namespace
