/*
 * Keeps a chart's stack of panes and runs the passes that lay it out. The time and value passes
 * walk pane, series and graph with one shared context, which tells a graph where it is and
 * collects what it reports; the value pass then stores a range in each series. A separate pass
 * divides the widget's height among the panes by weight. A pane carries its own position and a
 * pointer back to the document, so code that changes the pane list has to set both again. Panes
 * are handed out as raw pointers and stay owned by the document.
 */
#include "quotedisplay/QdDocumentClass.h"

#include "quotedisplay/QdGraphParam.h"
#include "quotedisplay/QdPaintContextClass.h"

#include <algorithm>
#include <stdexcept>

namespace QuoteDisplay {

namespace {

// Narrow edge of the plot when no sub-scale is shown.
constexpr int kNarrowRightMargin = 5;
// Height the only placed pane leaves free when the panes have no weight.
constexpr double kUnweightedBottom = 25.0;

// Starting values of a value range: the largest single-precision float, so
// that the first value a graph adds replaces them.
constexpr double kRangeStart = 3.4028234663852886e38;

} // namespace

QdDocumentClass::QdDocumentClass()
    : axes(1)
{
    axes.front().weight = mainAxisWeight;
    renumberAxes();
}

std::shared_ptr<QdTimeScale> &QdDocumentClass::getTimeScale()
{
    return timeScale;
}

void QdDocumentClass::setTimeScale(const std::shared_ptr<QdTimeScale> &scale)
{
    timeScale = scale;
}

int QdDocumentClass::getTimeLabelFormat() const
{
    return timeLabelFormat;
}

void QdDocumentClass::setTimeLabelFormat(int format)
{
    timeLabelFormat = format;
}

int QdDocumentClass::getLeftMargin() const
{
    return leftMargin;
}

void QdDocumentClass::setLeftMargin(int margin)
{
    leftMargin = margin;
}

int QdDocumentClass::getRightMargin() const
{
    return rightMargin;
}

void QdDocumentClass::setRightMargin(int margin)
{
    rightMargin = margin;
}

bool QdDocumentClass::getShowSubScale() const
{
    return showSubScale;
}

void QdDocumentClass::setShowSubScale(bool show)
{
    showSubScale = show;
}

QdPalette &QdDocumentClass::getPalette()
{
    return palette;
}

QdAxis *QdDocumentClass::getMainAxis()
{
    return axes.empty() ? nullptr : &axes.front();
}

QdAxis *QdDocumentClass::addAxis()
{
    axes.emplace_back();
    QdAxisClass &axis = axes.back();
    // Only the new pane needs its number and back pointer, as adding at the end moves no other
    // pane's position.
    axis.document = this;
    axis.index = static_cast<uint16_t>(axes.size() - 1);
    return &axis;
}

int QdDocumentClass::getSubAxisAt(const QPoint &point) const
{
    // Starts at 1, so a point in the main pane gives -1, just like a point outside the panes.
    for (size_t i = 1; i < axes.size(); ++i) {
        if (axes[i].rect.contains(point))
            return axes[i].index;
    }
    return -1;
}

int QdDocumentClass::getAxisTextAt(QPoint &point) const
{
    for (const QdAxisClass &axis : axes) {
        if (axis.selectorRect.contains(point)) {
            point = axis.selectorRect.bottomLeft().toPoint();
            return axis.index;
        }
    }
    return -1;
}

void QdDocumentClass::removeAxis(int index)
{
    if (index < 0 || index >= getAxisCount())
        return;
    axes.erase(axes.begin() + index);
    // The panes after the erased one have moved up by one, and their index must match their
    // position again.
    renumberAxes();
}

int QdDocumentClass::getAxisCount() const
{
    return static_cast<int>(axes.size());
}

void QdDocumentClass::setAxisCount(int count)
{
    // A count of zero or less still leaves one pane, so the main pane survives.
    const size_t wanted = static_cast<size_t>(std::max(count, 1));
    if (wanted == axes.size())
        return;
    axes.resize(wanted);
    renumberAxes();
}

QdAxis *QdDocumentClass::getAxisAt(int index)
{
    if (index < 0 || index >= getAxisCount())
        return nullptr;
    return &axes[static_cast<size_t>(index)];
}

void QdDocumentClass::clearAxes()
{
    axes.clear();
    // The fresh pane replaces the main one, so pointers to earlier panes must not be used after
    // this call.
    axes.emplace_back();
    renumberAxes();
}

void QdDocumentClass::getGraphParam(int axisIndex, QdGraphParam &param) const
{
    // Unlike getAxisAt, which returns null, a bad index throws here, because there is no result
    // that could signal it.
    if (axisIndex < 0 || axisIndex >= getAxisCount())
        throw std::invalid_argument("axisIndex 参数有误");
    axes[static_cast<size_t>(axisIndex)].getGraphParam(param);
}

void QdDocumentClass::runTimeLayout(QdPaintContextClass &context)
{
    // Later and earlier than any data, so the first time a graph adds
    // replaces both.
    context.dataBeginTime = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
    context.dataEndTime = QDateTime();
    for (QdAxisClass &axis : axes) {
        context.inverted = axis.inverted;
        context.axis = &axis;
        for (QdSeriesClass &series : axis.series) {
            context.series = &series;
            for (const auto &graph : series.graphs) {
                if (graph->visible)
                    graph->OnTimeLayout(context);
            }
        }
    }
}

void QdDocumentClass::runLayout(QdPaintContextClass &context)
{
    // Every graph, hidden ones included, hears of new data before the first OnLayout runs, so no
    // graph is laid out while another has yet to be told.
    for (QdAxisClass &axis : axes) {
        for (QdSeriesClass &series : axis.series) {
            for (const auto &graph : series.graphs)
                graph->OnDataUpdated();
        }
    }
    for (QdAxisClass &axis : axes) {
        context.inverted = axis.inverted;
        context.axis = &axis;
        for (QdSeriesClass &series : axis.series) {
            context.series = &series;
            context.precision = series.precision;
            // The range starts inside out and is reset for each series, so series in one pane do
            // not widen each other's range.
            context.minValue = kRangeStart;
            context.maxValue = -kRangeStart;
            for (const auto &graph : series.graphs) {
                if (graph->visible)
                    graph->OnLayout(context);
            }
            // Still inside out means that no visible graph reported a value, and the series falls
            // back to 0 to 100. A single value of 5 gives 5 to 5 and is kept as it is.
            if (context.minValue > context.maxValue) {
                series.minValue = 0.0;
                series.maxValue = 100.0;
            } else {
                series.minValue = context.minValue;
                series.maxValue = context.maxValue;
            }
        }
    }
}

void QdDocumentClass::layoutAxisPlotRect(QdPaintContextClass &context)
{
    // On entry the context's plotRect is taken as the whole widget; the time axis height comes off
    // it before the panes share the rest.
    const QRectF widget = context.plotRect;
    const double chartHeight = std::max(widget.height() - timeAxisHeight, 0.0);
    // Indicator panes are dropped from the bottom up until every one left
    // has room for its labels; their share goes to the panes that stay.
    size_t shown = axes.size();
    double weightSum = 0.0;
    for (;;) {
        weightSum = 0.0;
        for (size_t i = 0; i < shown; ++i)
            weightSum += std::max(axes[i].weight, 0);
        if (shown <= 1 || weightSum <= 0.0)
            break;
        bool roomy = true;
        for (size_t i = 1; i < shown && roomy; ++i) {
            // Weights 3, 1, 1 over a height of 500 give 300, 100 and 100. If 100 is too little,
            // the last pane goes and the next round shares by 4, giving 375 and 125. The main pane
            // is not tested, as it is never dropped.
            const double height = std::max(axes[i].weight, 0) * chartHeight / weightSum;
            // A pane without weight gets no height whatever is dropped, so it must not force
            // others out.
            roomy = axes[i].weight <= 0 || height - topMargin >= minimumIndicatorPlotHeight;
        }
        if (roomy)
            break;
        --shown;
    }

    for (size_t i = 0; i < axes.size(); ++i) {
        axes[i].rect = QRectF();
        // A pane left out has no selector to click.
        if (i >= shown)
            axes[i].selectorRect = QRectF();
    }
    if (weightSum > 0.0) {
        double y = 0.0;
        for (size_t i = 0; i < shown; ++i) {
            // Uses the sum from the last round of the loop, which counts only the panes that stay,
            // so together they fill the chart height.
            const double height = std::max(axes[i].weight, 0) * chartHeight / weightSum;
            axes[i].rect = QRectF(widget.x(), y, widget.width(), height);
            y += height;
        }
    } else if (!axes.empty()) {
        // With no positive weight to share by, the first pane takes the widget and the others keep
        // their empty rectangles.
        axes.front().rect = widget.adjusted(0, 0, 0, -kUnweightedBottom);
    }
    const int right = effectiveRightMargin();
    for (QdAxisClass &axis : axes) {
        // Panes without area get an empty plot rectangle, since applying the margins to them would
        // produce a meaningless one.
        axis.plotRect = axis.rect.isEmpty() ? QRectF()
                                            : axis.rect.adjusted(plotLeft(), topMargin, -right, 0);
    }
}

int QdDocumentClass::plotLeft() const
{
    // The plot starts right of the label column even when the left margin is set smaller.
    return std::max(leftMargin, labelColumn);
}

int QdDocumentClass::effectiveRightMargin() const
{
    return showSubScale ? rightMargin : kNarrowRightMargin;
}

void QdDocumentClass::renumberAxes()
{
    for (size_t i = 0; i < axes.size(); ++i) {
        axes[i].index = static_cast<uint16_t>(i);
        axes[i].document = this;
    }
}

} // namespace QuoteDisplay
