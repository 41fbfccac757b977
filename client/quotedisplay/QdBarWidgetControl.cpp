/*
 * Builds chart panes from a type string. The work centres on setGraphParam, which picks or creates
 * the graph for the type, gives it the current bar list and parameters, attaches it to the pane
 * through preparePane and then sets colours and texts. The time-share and candle graphs are found
 * again through weak references, so a price and a volume pane draw from the same object, while
 * each indicator call makes a new graph. The base value is stored here and passed to the
 * time-share graph whenever one is alive or its price pane is set up.
 */
#include "quotedisplay/QdBarWidgetControl.h"

#include "quotedisplay/QdAxis.h"
#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarKDJGraph.h"
#include "quotedisplay/QdBarMACDGraph.h"
#include "quotedisplay/QdBarRSIGraph.h"
#include "quotedisplay/QdDocument.h"
#include "quotedisplay/QdPaintContext.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "quotedisplay/QdSeries.h"
#include "quotedisplay/QdTrendGraph.h"

#include <cmath>

namespace QuoteDisplay {

namespace {

const QString kVolumeLabel = QStringLiteral("成交量-持仓量");

// A new indicator graph over the bars; each pane gets its own.
template <typename Graph>
std::shared_ptr<QdGraphObject> indicator(const std::shared_ptr<QdBarList> &bars, int32_t a, int32_t b, int32_t c)
{
    auto graph = std::make_shared<Graph>(a, b, c);
    graph->bars = bars;
    return graph;
}

// The time-share price pane: its title and, on the second scale, each
// price's distance from the base value in percent, in the rise colour above
// it and the fall colour below.
void showTrendScale(QdAxis *axis, const std::shared_ptr<QdTrendGraph> &trend)
{
    axis->setTitle(QStringLiteral("分时图"));
    // The function holds its own shared pointer, so the graph lives at least as long as the
    // function does. The base value is read at each call, not captured once.
    axis->setSubScaleFunction([trend](QdPaintContext &context, double y) {
        const double v = context.yToValue(y);
        const double b = trend->getBaseValue();
        QdSubScaleResult result;
        // The sign is dropped and left to the colour: with a base of 4000, both 4050 and 3950 read
        // 1.25%.
        result.text = QStringLiteral("%1%").arg(QString::number(std::fabs(v - b) * 100 / b, 'f', 2));
        // Without a palette the result keeps its default colour.
        if (const QdPalette *palette = context.getPalette())
            result.color = v > b ? palette->rise : palette->fall;
        return result;
    });
}

// "BAR-PRICE-<overlay>" draws that overlay over the candles, in white; a
// type without the third part keeps the overlay shown before.
void showCandleOverlay(QdAxis *axis, QdBarGraph &candles, const QString &type)
{
    const QStringList parts = type.split(QLatin1Char('-'));
    if (parts.size() <= 2)
        return;
    // "BAR-PRICE-BOLL" gives BOLL and switches the other three off. A name that matches none
    // switches all four off but still becomes the label.
    const QString overlay = parts[2];
    candles.setShowMA(overlay == QLatin1String("MA"));
    candles.setShowBOLL(overlay == QLatin1String("BOLL"));
    candles.setShowEXPMA(overlay == QLatin1String("EXPMA"));
    candles.setShowENE(overlay == QLatin1String("ENE"));
    // Replaces the yellow that setGraphParam has set just before; a type without an overlay part
    // returns above and stays yellow.
    axis->setColor(QColor(Qt::white));
    axis->setLabel(overlay);
}

// The instrument and, on a K-line pane, the title the parameters name.
void showPriceTexts(QdAxis *axis, const QdGraphParam &param, bool candles)
{
    const QString ins = param.params.value(QStringLiteral("ins"));
    // An empty value leaves the text set earlier in place; the title below follows the same rule.
    if (!ins.isEmpty())
        axis->setInstrumentText(ins);
    if (!candles)
        return;
    const QString clip = param.params.value(QStringLiteral("cliptext"));
    if (!clip.isEmpty())
        axis->setTitle(clip);
}

} // namespace

QdBarWidgetControl::QdBarWidgetControl(QWidget *parent)
    : QdWidgetControl(parent)
{
}

QdBarWidgetControl::~QdBarWidgetControl() = default;

// Hands out the member itself, so assigning through the reference swaps the list just as setBars
// does.
std::shared_ptr<QdBarList> &QdBarWidgetControl::getBars()
{
    return bars;
}

void QdBarWidgetControl::setBars(std::shared_ptr<QdBarList> &list)
{
    bars = list;
}

double QdBarWidgetControl::getBaseValue() const
{
    return baseValue;
}

void QdBarWidgetControl::setBaseValue(double value)
{
    baseValue = value;
    // With no time-share graph alive the value is only stored; setGraphParam passes it on when it
    // sets up a TREND-PRICE pane.
    if (auto graph = trendGraphRef.lock())
        graph->setBaseValue(value);
}

void QdBarWidgetControl::setPositionOverlays(const QdPositionOverlaySet &overlays)
{
    widget->setPositionOverlays(overlays);
    widget->updateData();
}

void QdBarWidgetControl::setOrderOverlays(const QList<QdOverlayLineItem> &overlays)
{
    widget->setOrderOverlays(overlays);
    widget->updateData();
}

// Only a weak reference stays here, so the caller must hold the result until a series has taken
// it; otherwise a new graph is destroyed at once. The same goes for candleGraph.
std::shared_ptr<QdTrendGraph> QdBarWidgetControl::trendGraph()
{
    std::shared_ptr<QdTrendGraph> graph = trendGraphRef.lock();
    if (!graph) {
        graph = std::make_shared<QdTrendGraph>();
        trendGraphRef = graph;
    }
    return graph;
}

std::shared_ptr<QdBarGraph> QdBarWidgetControl::candleGraph()
{
    std::shared_ptr<QdBarGraph> graph = barGraph.lock();
    if (!graph) {
        graph = std::make_shared<QdBarGraph>();
        barGraph = graph;
    }
    return graph;
}

QdAxis *QdBarWidgetControl::preparePane(int axisIndex, const QStringList &seriesNames,
                                        const std::shared_ptr<QdGraphObject> &graph)
{
    QdDocument &document = getDocument();
    // The number of panes only grows here: index 2 in a document with one pane makes three.
    if (axisIndex >= document.getAxisCount())
        document.setAxisCount(axisIndex + 1);
    QdAxis *axis = document.getAxisAt(axisIndex);
    axis->setSeriesCount(seriesNames.size());
    for (int i = 0; i < seriesNames.size(); ++i) {
        QdSeries *series = axis->getSeriesAt(i);
        series->setName(seriesNames[i]);
        // Clearing first keeps repeated calls from stacking graphs. Volume and open interest are
        // two series that hold the same graph.
        series->clearGraphs();
        series->addGraph(graph);
    }
    return axis;
}

void QdBarWidgetControl::setGraphParam(int axisIndex, const QdGraphParam &param)
{
    checkAxisIndex(axisIndex);
    const QString &type = param.type;
    const bool trendPrice = type == QLatin1String("TREND-PRICE");
    const bool trendVolume = type == QLatin1String("TREND-VO");
    // A prefix match, because an overlay name may follow; the other types must match exactly.
    const bool barPrice = type.startsWith(QLatin1String("BAR-PRICE"));
    const bool barVolume = type == QLatin1String("BAR-VO");

    std::shared_ptr<QdGraphObject> graph;
    // Trend and candles are typed pointers to the same object as graph. Each is set only in its
    // own branch, and the steps further down use them only under the matching flags.
    std::shared_ptr<QdTrendGraph> trend;
    std::shared_ptr<QdBarGraph> candles;
    QStringList seriesNames;
    QColor color;
    QString label;
    if (trendPrice || trendVolume) {
        trend = trendGraph();
        // The graph may already serve the other time-share pane, which then reads the new list
        // too.
        trend->setBars(bars);
        graph = trend;
        seriesNames = trendPrice ? QStringList{QStringLiteral("PRICE")}
                                 : QStringList{QStringLiteral("VOLUME"), QStringLiteral("OPENINTEREST")};
        color = trendPrice ? QColor(Qt::yellow) : QColor(Qt::green);
    } else if (barPrice || barVolume) {
        candles = candleGraph();
        candles->setBars(bars);
        graph = candles;
        seriesNames = barPrice ? QStringList{QStringLiteral("PRICE")}
                               : QStringList{QStringLiteral("VOLUME"), QStringLiteral("OPENINTEREST")};
        color = barPrice ? QColor(Qt::yellow) : QColor(Qt::green);
    } else if (type == QLatin1String("BAR-MACD")) {
        graph = indicator<QdBarMACDGraph>(bars, 12, 26, 8);
        color = QColor(200, 200, 255);
        label = QStringLiteral("MACD");
    } else if (type == QLatin1String("BAR-KDJ")) {
        graph = indicator<QdBarKDJGraph>(bars, 9, 3, 3);
        color = QColor(255, 200, 200);
        label = QStringLiteral("KDJ");
    } else if (type == QLatin1String("BAR-RSI")) {
        graph = indicator<QdBarRSIGraph>(bars, 6, 12, 24);
        color = QColor(200, 255, 200);
        label = QStringLiteral("RSI");
    } else {
        // An unknown type leaves before preparePane, so no pane is added or altered.
        return;
    }
    // The indicator branches name no series; they get a single one called after the type, such as
    // "BAR-MACD".
    if (seriesNames.isEmpty())
        seriesNames = QStringList{type};
    graph->OnSetParams(param.params);

    QdAxis *axis = preparePane(axisIndex, seriesNames, graph);
    // A weight of 0 means that the pane keeps the one it has.
    if (param.weight != 0)
        axis->setWeight(param.weight);
    axis->setGraphParam(param);
    axis->setColor(color);

    if (trendPrice) {
        // The graph may have been created in this very call, after the base value was set, so it
        // has to be given the value here.
        trend->setBaseValue(baseValue);
        showTrendScale(axis, trend);
    } else if (barPrice) {
        showCandleOverlay(axis, *candles, type);
    } else if (trendVolume || barVolume) {
        axis->setLabel(kVolumeLabel);
    } else {
        axis->setLabel(label);
    }
    if (trendPrice || barPrice)
        showPriceTexts(axis, param, barPrice);
}

} // namespace QuoteDisplay
