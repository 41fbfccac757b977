/*
 * Paints a chart in two passes, a base and a cursor layer, after paintPlainFrame has said that
 * there is a chart to paint. paintBase lays out the panes and overlay tags and paints panes,
 * graphs and drawings; paintBaseTimeLabels adds the time labels. paintCursorLayer relies on the
 * pane rectangles the last base left in the document and on the labels and boxes handed over as
 * TimeLabels. The passes share view.context: prepareContext fills it, and entering a pane or
 * series changes its plot and value scale for what is painted next. Cursor methods record the
 * rectangles they cover, for the caller to restore.
 */
#include "quotedisplay/QdChartPainter.h"

#include "quotedisplay/QdAxisLabels.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdColumnSpans.h"
#include "quotedisplay/QdDrawObjects.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdGraphObject.h"
#include "quotedisplay/QdGraphOverlayLineMapper.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdInfoBox.h"
#include "quotedisplay/QdOverlayLabelLayout.h"
#include "quotedisplay/QdOverlayLines.h"
#include "quotedisplay/QdTextPainter.h"
#include "quotedisplay/QdTimeAxisText.h"
#include "quotedisplay/QdTimeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace QuoteDisplay {

namespace {

// Room below the plot for the tick marks and the time labels.
constexpr double kTimeAxisHeight = 32.0;
// Room right of the plot while the document shows no sub scale.
constexpr double kNarrowRight = 5.0;
// Least distance in pixels between two day separators of a bar view; the next constant is the same
// for a time view. Separators closer to the last one drawn are left out.
constexpr int kBarSeparatorGap = 30;
constexpr int kTimeSeparatorGap = 200;
// What separates a legend from the title texts on its right.
constexpr double kLegendGap = 5.0;
// Lines a legend may take over the top of its pane's plot.
constexpr int kLegendWrapLines = 2;
// Day separators of a time view are looked for over at most this many days.
constexpr int kMaxSeparatorDays = 20000;
// What antialiased strokes and text reach past their rectangles.
constexpr double kPaintMargin = 2.0;
// The ticks of a price scale reach this far left of the pane.
constexpr double kPriceTick = 5.0;

} // namespace

// The font is taken from the painter here, so the caller has to set it before. A ratio of zero or
// less becomes 1, because line widths and pixel rounding divide by it.
QdChartPainter::QdChartPainter(QdChartView &chartView, QPainter &framePainter, double pixelRatio,
                               QdTextPainter &text)
    : view(chartView)
    , painter(framePainter)
    , ratio(pixelRatio > 0 ? pixelRatio : 1.0)
    , textPainter(text)
    , widgetRect(QRectF(chartView.bounds()))
    , font(framePainter.font())
    , metrics(font)
{
}

QdChartPainter::QdChartPainter(QdChartView &chartView, QPainter &framePainter, double pixelRatio)
    : QdChartPainter(chartView, framePainter, pixelRatio, ownText)
{
}

// The context belongs to the view and outlives this object. The pointers to the painter, the text
// painter and the members font and metrics would dangle there, so they are cleared.
QdChartPainter::~QdChartPainter()
{
    QdPaintContextClass &context = view.context;
    context.painter = nullptr;
    context.font = nullptr;
    context.fontMetrics = nullptr;
    context.textPainter = nullptr;
}

QPen QdChartPainter::pen(const QColor &color, double width) const
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Returns the rectangle the text really took, which can be larger than rect where the flags forbid
// clipping. The cursor layer records that one, so that the next frame covers the whole text.
QRectF QdChartPainter::text(const QRectF &rect, int flags, const QString &value)
{
    QRectF drawn;
    textPainter.draw(painter, rect, flags, value, false, &drawn);
    return drawn;
}

// Shifts sideways without changing the size: a label 120 wide centred at x = 20 would span -40 to
// 80 and goes to 0 to 120.
QRectF QdChartPainter::keepInside(QRectF rect) const
{
    if (rect.left() < widgetRect.left())
        rect.moveLeft(widgetRect.left());
    else if (rect.right() > widgetRect.right())
        rect.moveRight(widgetRect.right());
    return rect;
}

// True means that the frame is complete and neither pass should follow: there is no time scale, or
// nothing is loaded. The pixel ratio and the antialiasing are set before the test, so they hold
// after a false result too.
bool QdChartPainter::paintPlainFrame()
{
    view.context.pixelRatio = ratio;
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (view.document.timeScale && !view.nothingLoaded())
        return false;
    painter.fillRect(widgetRect, view.document.palette.background);
    if (!view.document.timeScale) {
        painter.setPen(pen(view.palette.foreground, 1.0));
        painter.drawText(widgetRect, QStringLiteral("未设置 TimeScale"), QTextOption());
    } else {
        view.startFreshView();
    }
    return true;
}

// Both passes and paintBaseTimeLabels start here, since the context may still hold what an earlier
// pass or another painter object left. plotRect is only given the whole widget for now; each pass
// narrows it afterwards.
void QdChartPainter::prepareContext()
{
    QdPaintContextClass &context = view.context;
    context.pixelRatio = ratio;
    painter.setRenderHint(QPainter::Antialiasing, true);
    context.font = &font;
    context.fontMetrics = &metrics;
    context.textPainter = &textPainter;
    context.timeScale = view.document.timeScale.get();
    context.plotRect = widgetRect;
    context.painter = &painter;
    context.palette = &view.palette;
    context.mousePos = QPointF(view.cursorPos);
    // The crosshair shows when idle and during a pan, but not while panes are resized (2) or a
    // drawing is dragged (3).
    context.crosshairVisible = (view.dragMode == 0 || view.dragMode == 1) && view.showMouseLine;
    context.orderMode = view.drawOrder;
}

// The area shared by the panes' time axis. A widget of 800 by 600 with a left margin of 60 and no
// sub scale gives x from 60 to 795 and y from 0 to 568.
QRectF QdChartPainter::plotRect() const
{
    const QdDocumentClass &document = view.document;
    return widgetRect.adjusted(document.plotLeft(), 0,
                               -(document.showSubScale ? document.rightMargin : kNarrowRight), -kTimeAxisHeight);
}

// Centred under the cursor and as wide as the time it shows.
QRectF QdChartPainter::crosshairLabelRect(double plotBottom, const QString &time)
{
    // At ratio 1 the label is at least 80 wide; a longest line of 95 makes it 105. Each line is
    // measured by itself because the time can be split over two.
    double width = 70 + 10 * ratio;
    for (const QString &line : time.split(QLatin1Char('\n')))
        width = std::max(width, textPainter.advance(painter, line) + 10);
    return keepInside(QRectF(view.context.mousePos.x() - width / 2, plotBottom + 2, width, 32));
}

void QdChartPainter::paintBase(const Overlays &overlays, const QdDrawObjectMapper &mapper)
{
    prepareContext();
    QdPaintContextClass &context = view.context;
    QdDocumentClass &document = view.document;
    painter.fillRect(widgetRect, document.palette.background);
    const QRectF plot = plotRect();
    context.plotRect = plot;
    const double plotBottom = plot.y() + plot.height();

    // Titles that name daily or weekly bars get no day separators, as nearly every bar would start
    // a new day there.
    const QString mainTitle = document.axes.empty() ? QString() : document.axes.front().title;
    if (!mainTitle.contains(QStringLiteral("日线")) && !mainTitle.contains(QStringLiteral("周线")))
        paintDaySeparators(plotBottom);

    // Reckoned once and used twice, for the vertical grid lines behind the panes and for the marks
    // below the plot, so that the two line up.
    const std::vector<double> ticks = tickPositions(plot, plotBottom);
    painter.setPen(pen(view.palette.axis.darker(300), 1 / ratio));
    for (double x : ticks)
        painter.drawLine(QPointF(x, plot.y() + document.topMargin), QPointF(x, plotBottom));

    // The layout is given the whole widget and sets the pane rectangles. It has to precede the
    // overlay labels and the panes, which read them, and the overlay labels have to precede the
    // panes, whose price labels make way for the tags.
    context.plotRect = widgetRect;
    document.layoutAxisPlotRect(context);
    layoutOverlayLabels(overlays);
    for (QdAxisClass &axis : document.axes)
        paintPaneBase(axis);
    // The last pane leaves its clip set, which would cut off the marks below the plot.
    painter.setClipping(false);

    context.plotRect = plot;
    painter.setPen(pen(view.palette.axis, 1.0));
    for (double x : ticks)
        painter.drawLine(QPointF(x, plotBottom), QPointF(x, plotBottom + 5));
    paintDrawings(overlays, mapper);
}

// The bars are in time order, so the first bar of the next day is found by
// a search rather than by looking at each bar of a dense chart.
int QdChartPainter::firstBarOfNextDay(const QdBarList &list, int index)
{
    constexpr int64_t day = 86400000;
    const int64_t offset = int64_t(QdExchangeTime::offsetFromUtcSeconds) * 1000;
    const QDateTime start = list[index].startTime;
    if (!start.isValid())
        return index + 1;
    // Midnight of the exchange's next day in UTC milliseconds: with an offset of 28800 seconds,
    // day 19000 gives 19001 * 86400000 - 28800000 = 1641657600000. The search asks for the
    // millisecond before it. Taking the larger of its answer and index, plus one, makes the result
    // exceed index, so the caller's loop moves on.
    const int64_t nextDay = (QdExchangeTime::dayNumber(start) + 1) * day - offset;
    return std::max(index, list.getIndex(QdExchangeTime::fromMsecs(nextDay - 1), 0)) + 1;
}

void QdChartPainter::paintDaySeparators(double plotBottom)
{
    QdPaintContextClass &context = view.context;
    painter.setPen(pen(view.palette.axis, 2 / ratio));
    const int top = view.document.topMargin;
    const int bottom = int(plotBottom);
    // The least int makes the first separator pass the distance test. The distance is taken in 64
    // bits, as subtracting this value from an int could overflow.
    int64_t lastX = std::numeric_limits<int>::min();
    if (context.barWindowActive()) {
        const QdBarList &list = *context.barWindowList;
        for (int i = context.barWindowFirst; i <= context.barWindowLast; i = firstBarOfNextDay(list, i)) {
            const int x = int(context.barIndexToX(i));
            // Measured from the last line drawn, not the last one looked at: with x at 100, 125
            // and 140 the second is left out and the third drawn, 40 from the first.
            if (int64_t(x) - lastX > kBarSeparatorGap) {
                painter.drawLine(x, top, x, bottom);
                lastX = x;
            }
        }
        return;
    }
    QdTimeScale *scale = context.timeScale;
    if (!scale || !context.viewBeginTime.isValid() || !context.viewEndTime.isValid())
        return;
    // One line a day at the scale's day start, beginning with the date the view begins on. Days
    // left out for lack of room still count towards the limit.
    QDateTime t = QdExchangeTime::dateTime(context.viewBeginTime.date(), scale->getDayStartTime());
    for (int day = 0; day < kMaxSeparatorDays && t <= context.viewEndTime; ++day, t = t.addDays(1)) {
        const int x = int(context.timeToX(t));
        if (int64_t(x) - lastX > kTimeSeparatorGap) {
            painter.drawLine(x, top, x, bottom);
            lastX = x;
        }
    }
}

std::vector<double> QdChartPainter::tickPositions(const QRectF &plot, double plotBottom) const
{
    const QdPaintContextClass &context = view.context;
    std::vector<double> ticks;
    // timeLabels builds its label rectangles with the same width and height. The two have to stay
    // alike, or ticks would be spaced for labels of another size.
    const double labelWidth = std::max(120.0, 75 - 10 * ratio);
    const double slotWidth = std::max(context.xScale + 40, 120.0);
    QRectF previous;
    // Takes a tick only if its label, once moved inside the widget, is clear of the label of the
    // last tick taken. Near an edge the move can make two labels meet that would not by their x
    // alone.
    auto offer = [&](double x) {
        const QRectF label = keepInside(QRectF(x - labelWidth / 2, plotBottom + 2, labelWidth, 32));
        if (!previous.isEmpty() && label.intersects(previous))
            return;
        ticks.push_back(x);
        previous = label;
    };
    // Bars are stepped evenly so that about one falls in each slot. A plot 735 wide with xScale 80
    // has slots of 120 and so 6 of them; 200 bars then give a step of ceil(200 / 6) = 34 and ticks
    // at offsets 0, 34, 68, 102, 136 and 170.
    if (context.barWindowActive()) {
        const int slotCount = int(std::floor(plot.width() / slotWidth));
        const int count = context.barWindowLast - context.barWindowFirst + 1;
        const int step = std::max(1, int(std::ceil(double(count) / std::max(1, slotCount))));
        for (int i = context.barWindowFirst; i <= context.barWindowLast; i += step)
            offer(context.barIndexToX(i));
    } else if (context.trendWindowActive()) {
        const int slotCount = int(std::floor(plot.width() / slotWidth));
        const int64_t lo = context.trendFirstMsecs;
        const int64_t hi = context.trendLastMsecs;
        // At least one millisecond, so that the loop below moves on. The range counts both its
        // ends, hence the + 1.
        const int64_t step =
            std::max<int64_t>(1, int64_t(std::ceil(double(hi - lo + 1) / std::max(1, slotCount))));
        const double unit = context.pixelsPerTradingMsec();
        for (int64_t w = lo; w <= hi; w += step) {
            // The added 0.5 aims at the middle of the trading millisecond rather than its edge.
            const double x = (std::max(lo, std::min(w, hi)) - lo + 0.5) * unit + plot.x();
            offer(x > 0 ? x : plot.x());
        }
    } else {
        // Without a window the plot is cut into n equal parts: 735 wide with xScale 80 at ratio 1
        // gives int(735 / 90) = 8 and a tick every 91.875, the last on the right edge. The 5 extra
        // pixels keep rounding from losing that one. Overlapping labels are sorted out later in
        // timeLabels.
        const int n = int(std::floor(plot.width() / (context.xScale + 20 - 10 * ratio)));
        if (n > 0) {
            for (int k = 1; plot.x() + k * plot.width() / n <= plot.x() + plot.width() + 5; ++k)
                ticks.push_back(plot.x() + k * plot.width() / n);
        }
    }
    return ticks;
}

// Makes the series current in the context, so that conversions between values and y from here on
// use its range. The index has to exist. A flat series, whose highest and lowest values are equal,
// gets a span of 1, so that nothing divides by zero.
void QdChartPainter::takeSeriesScale(int seriesIndex, QdAxisClass &axis)
{
    QdPaintContextClass &context = view.context;
    QdSeriesClass &series = axis.series[size_t(seriesIndex)];
    context.series = &series;
    context.precision = series.precision;
    context.maxValue = series.maxValue;
    context.minValue = series.minValue;
    context.valueSpan = series.maxValue - series.minValue;
    if (context.valueSpan == 0)
        context.valueSpan = 1.0;
}

// Makes the pane current for both passes. The legend gets the strip above the plot, ending 2 *
// ratio above it, and the first series gives the scale for the price labels and the cursor price.
// Any clip left by the pane before is taken off.
void QdChartPainter::enterPane(QdAxisClass &axis)
{
    QdPaintContextClass &context = view.context;
    const QRectF outer = axis.rect;
    const QRectF inner = axis.plotRect;
    context.inverted = axis.inverted;
    context.axis = &axis;
    context.plotRect = inner;
    context.legendRect = QRectF(QPointF(inner.x(), outer.y()), QPointF(inner.right(), inner.y() - 2 * ratio));
    painter.setClipping(false);
    if (!axis.series.empty())
        takeSeriesScale(0, axis);
}

// Paints from back to front: the graphs come last, over the grid lines. Panes lower than 2 pixels
// are skipped here and in paintPaneCursor alike.
void QdChartPainter::paintPaneBase(QdAxisClass &axis)
{
    const QRectF outer = axis.rect;
    const QRectF inner = axis.plotRect;
    if (inner.height() < 2)
        return;
    enterPane(axis);
    paintTitle(axis, outer, inner);
    paintFrameLines(axis, inner);
    paintPriceScale(axis, outer, inner);
    paintGraphs(axis, inner);
}

// Three layouts: a main pane without a label shows its title alone, the second pane its label
// alone, and the others a selector made of the label and a v, with the main pane's title to its
// left. legendEnd works out the same positions and has to change along with this.
void QdChartPainter::paintTitle(QdAxisClass &axis, const QRectF &outer, const QRectF &inner)
{
    const QColor color = axis.color.isValid() ? axis.color : view.palette.foreground;
    const double h = inner.y() - outer.y() - 3;
    const int align = Qt::AlignRight | Qt::AlignBottom;
    if (axis.index == 0 && axis.label.isEmpty()) {
        painter.setPen(pen(view.palette.highlight, 1.0));
        text(QRectF(inner.x(), outer.y(), inner.width(), h), align, axis.title);
        return;
    }
    if (axis.index == 1) {
        painter.setPen(pen(color, 1.0));
        text(QRectF(inner.x(), outer.y(), inner.width(), h), align, axis.label);
        return;
    }
    // Wide enough for its text, whatever the font.
    const QString selector = axis.label + QStringLiteral(" v");
    // Six pixels for each byte of the label and for the two characters added, or the measured text
    // plus 4 if that is more. A label of 4 bytes gives 36; text 41.3 wide makes it 42 + 4 = 46.
    // The rectangle is kept in the pane because the cursor layer tests the mouse against it.
    const double s = std::max(6.0 * (axis.label.toLocal8Bit().size() + 2),
                              std::ceil(textPainter.advance(painter, selector)) + 4);
    axis.selectorRect = QRectF(inner.right() - s, outer.y(), s, h);
    painter.setPen(pen(color, 1.0));
    text(axis.selectorRect, align, selector);
    if (axis.index == 0) {
        painter.setPen(pen(view.palette.highlight, 1.0));
        text(QRectF(inner.x(), outer.y(), inner.width() - s - 5, h), align, axis.title);
    }
}

void QdChartPainter::paintFrameLines(QdAxisClass &axis, const QRectF &inner)
{
    // The main pane gets a line across its top. The others get a short mark at the left there
    // instead, and every pane gets its left side and its bottom line.
    QPainterPath frame;
    if (axis.index == 0) {
        frame.moveTo(inner.topRight());
        frame.lineTo(inner.left() - 5, inner.top());
        frame.moveTo(inner.topLeft());
    } else {
        frame.moveTo(inner.left() - 5, inner.top());
        frame.lineTo(inner.topLeft());
    }
    frame.lineTo(inner.bottomLeft());
    frame.moveTo(inner.left() - 5, inner.bottom());
    frame.lineTo(inner.bottomRight());
    painter.setPen(pen(view.palette.axis, 1.0));
    painter.drawPath(frame);
}

void QdChartPainter::paintPriceScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner)
{
    QdPaintContextClass &context = view.context;
    const int n = QdAxisLabels::gridCount(inner.height(), context.yScale, ratio);
    // A pane with a tick has its labels placed on values by QdAxisLabels. Without one the height
    // is cut into n equal parts and the values are read off at the cuts.
    if (axis.tick > 0) {
        paintTickScale(axis, outer, inner, n);
        return;
    }
    const int decimals =
        QdAxisLabels::paneDecimals(context.valueSpan, inner.height(), context.yScale, ratio, context.precision);
    // The top and bottom edges get a label without a grid line, as the frame runs there. With a
    // height of 300 and n = 3 the labels stand at 0, 100, 200 and 300 and the grid lines at 100
    // and 200. The decimals are chosen once, so that the column reads evenly.
    paintPriceLabel(axis, outer, inner, inner.y(), context.yToValue(inner.y()), decimals);
    for (int k = 1; k < n; ++k) {
        const double y = k * inner.height() / n + inner.y();
        paintPriceLabel(axis, outer, inner, y, context.yToValue(y), decimals);
        paintGridLine(inner, y);
    }
    paintPriceLabel(axis, outer, inner, inner.bottom(), context.yToValue(inner.bottom()), decimals);
}

void QdChartPainter::paintTickScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, int lines)
{
    QdPaintContextClass &context = view.context;
    const std::vector<QdAxisLabels::Label> labels =
        QdAxisLabels::onTick(context.yToValue(inner.y()), context.yToValue(inner.bottom()), lines, axis.tick);
    // Here the value comes first and y follows from it, the reverse of the evenly cut scale, so
    // each label shows its exact value.
    for (const QdAxisLabels::Label &label : labels) {
        const double y = context.valueToY(label.value);
        paintPriceLabel(axis, outer, inner, y, label.value, context.precision);
        if (!label.edge)
            paintGridLine(inner, y);
    }
}

void QdChartPainter::paintGridLine(const QRectF &inner, double y)
{
    QPen grid = pen(view.palette.axis.darker(220), 1 / ratio);
    // Qt measures dashes in pen widths. The pen is 1 / ratio wide, so 6 * ratio of them make 6
    // logical pixels at each ratio: at ratio 2, 12 times 0.5.
    grid.setDashPattern({6 * ratio, 6 * ratio});
    painter.setPen(pen(view.palette.axis, 1.0));
    painter.drawLine(int(inner.x() - 5), int(y), int(inner.x()), int(y));
    painter.setPen(grid);
    painter.drawLine(int(inner.x()), int(y), int(inner.right()), int(y));
}

void QdChartPainter::paintPriceLabel(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, double y,
                                     double value, int decimals)
{
    QdPaintContextClass &context = view.context;
    painter.setPen(pen(view.palette.label, 1.0));
    // The room is 12 high whatever the font, and the text may reach past it. That is why the test
    // against the tags uses the font's real height instead.
    const QRectF room(QPointF(outer.x(), y - 6), QPointF(inner.x() - 6, y + 6));
    // A line's tag takes the place of the price labels it meets.
    const QRectF line(room.left(), y - metrics.height() / 2, room.width(), metrics.height());
    // Works on the tags layoutOverlayLabels left for this frame, and in the main pane alone. The
    // return drops the sub scale text at this height as well.
    if (axis.index == 0 && std::any_of(overlayTags.begin(), overlayTags.end(),
                                       [&](const QRectF &tag) { return tag.intersects(line); }))
        return;
    text(room, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, fittedPrice(value, decimals, room.width()));
    if (!view.document.showSubScale || !axis.subScaleFunction)
        return;
    // The function is given y rather than the value and reads the pane's scale from the context,
    // which therefore has to be the one set for this pane.
    const QdSubScaleResult sub = axis.subScaleFunction(context, y);
    if (sub.color.isValid())
        painter.setPen(pen(sub.color, 1.0));
    text(QRectF(QPointF(inner.right() + 1, y - 6), QPointF(outer.right(), y + 6)), Qt::AlignLeft | Qt::AlignVCenter,
         sub.text);
}

QString QdChartPainter::fittedPrice(double value, int decimals, double width)
{
    // The width is measured by the text painter that also draws the text, so that what is found to
    // fit does fit when drawn.
    return QdAxisLabels::fitted(value, decimals, width,
                                [this](const QString &value) { return textPainter.advance(painter, value); });
}

void QdChartPainter::paintGraphs(QdAxisClass &axis, const QRectF &inner)
{
    QdPaintContextClass &context = view.context;
    painter.setFont(font);
    // The clip stays set when this returns; enterPane takes it off for the next pane and paintBase
    // after the last one.
    painter.setClipRect(inner);
    for (int i = 0; i < int(axis.series.size()); ++i) {
        // Series of one pane can have ranges of their own, so the scale is switched before the
        // graphs of each are painted.
        takeSeriesScale(i, axis);
        for (const auto &graph : axis.series[size_t(i)].graphs) {
            if (graph->visible)
                graph->OnPaint(context);
        }
    }
}

// Laid out before the panes, so that the price labels leave the tags room.
void QdChartPainter::layoutOverlayLabels(const Overlays &overlays)
{
    // Cleared before the test below, so that a chart without panes leaves no tags for the price
    // labels to avoid.
    overlayLabels.clear();
    overlayTags.clear();
    if (view.document.axes.empty())
        return;
    std::vector<const QdOverlayLineItem *> lines;
    // The lines are passed on as pointers into overlays, and paintDrawings later reads the items
    // of the labels, so overlays has to stay unchanged until paintBase is done.
    if (overlays.positions.showShort)
        lines.push_back(&overlays.positions.shortLine);
    if (overlays.positions.showLong)
        lines.push_back(&overlays.positions.longLine);
    for (const QdOverlayLineItem &item : overlays.orders)
        lines.push_back(&item);
    QdOverlayLabelLayout layout(view.document.axes.front(), view.context, metrics, lines, ratio, kPriceTick + 1);
    overlayLabels = std::move(layout.labels);
    overlayTags = std::move(layout.tags);
}

// Comes after the panes so that drawings and order lines lie over the graphs. Each of the two
// parts sets its clip between save and restore, and so leaves none behind.
void QdChartPainter::paintDrawings(const Overlays &overlays, const QdDrawObjectMapper &mapper)
{
    QdDocumentClass &document = view.document;
    if (document.axes.empty())
        return;
    QdAxisClass &main = document.axes.front();
    const QRectF inner = main.plotRect;
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(inner);
    if (overlays.drawings) {
        for (int i = 0; i < overlays.drawings->size(); ++i) {
            // The dragged drawing is left to paintDragFeedback in the cursor layer. Painted here
            // too, it would show a second time at the place the base was painted with.
            if (i != overlays.draggedIndex)
                paintDrawObject(mapper, &painter, overlays.drawings->at(i), i == overlays.selectedIndex);
        }
    }
    painter.restore();
    if (overlayLabels.empty())
        return;
    // The lines across the pane, their tags in the price column beside it.
    painter.save();
    painter.setClipRect(main.rect);
    const QdGraphOverlayLineMapper lineMapper = QdOverlayLabelLayout::mapperOf(main, ratio);
    for (const QdOverlayLabelLayout::Label &label : overlayLabels)
        paintOverlayLine(lineMapper, &painter, *label.item, label.box, label.text);
    painter.restore();
}

std::vector<QRectF> QdChartPainter::paintCursorLayer(const Overlays &overlays, const QdDrawObjectMapper &mapper,
                                                     const TimeLabels &baseLabels)
{
    prepareContext();
    QdPaintContextClass &context = view.context;
    // Kept for layoutInfoBox. The labels were laid out by the painter object that painted the
    // base, and overlayLabels of this one may be empty.
    baseOverlayLabels = baseLabels.overlayLabels;
    std::vector<QRectF> painted;
    const QRectF plot = plotRect();
    const double plotBottom = plot.y() + plot.height();
    // Nothing is laid out here: the panes still have the rectangles of the last paintBase, which
    // therefore has to come first.
    for (QdAxisClass &axis : view.document.axes)
        paintPaneCursor(axis, painted);
    painter.setClipping(false);
    // The panes set plotRect to their own plots; the time under the cursor and the time labels
    // need the common one.
    context.plotRect = plot;
    const QString time = context.getMouseTime().toString(
        QdTimeAxisText::crosshairTimeFormat(view.document.timeLabelFormat, context.trendWindowActive()));
    const QRectF crosshairLabel = crosshairLabelRect(plotBottom, time);
    // Comes before the crosshair's time, because putting back the empty band would otherwise wipe
    // out the text just drawn.
    if (context.crosshairVisible)
        paintTimeLabelChanges(baseLabels, timeLabels(plot, plotBottom, &crosshairLabel), painted);
    if (context.crosshairVisible && !context.orderMode)
        paintCrosshairTime(plot, plotBottom, crosshairLabel, time, painted);
    paintDragFeedback(overlays, mapper, painted);
    // Antialiased strokes and glyphs reach past their boxes; the crosshair
    // lines lie on whole pixels.
    std::vector<QRectF> grown = std::move(exactRects);
    exactRects.clear();
    for (const QRectF &rect : painted) {
        if (!rect.isEmpty())
            grown.push_back(rect.adjusted(-kPaintMargin, -kPaintMargin, kPaintMargin, kPaintMargin));
    }
    return grown;
}

// The order of the steps matters. The legends fill legendBar, which the information box shows; the
// box is laid out before the cursor price, whose label moves aside for it; and it is painted last,
// over the crosshair line.
void QdChartPainter::paintPaneCursor(QdAxisClass &axis, std::vector<QRectF> &painted)
{
    QdPaintContextClass &context = view.context;
    const QRectF outer = axis.rect;
    const QRectF inner = axis.plotRect;
    if (inner.height() < 2)
        return;
    enterPane(axis);
    // The same panes that paintTitle gives a selector. In the others selectorRect is not set there
    // and must not be tested.
    const bool selector = axis.index >= 2 || (axis.index == 0 && !axis.label.isEmpty());
    if (selector && axis.selectorRect.contains(context.mousePos)) {
        painter.setPen(pen(axis.color.isValid() ? axis.color : view.palette.foreground, 1.0));
        painter.drawRect(axis.selectorRect);
        painted.push_back(axis.selectorRect);
    }
    // The legend of the main pane reports the bar under the cursor for the
    // information box.
    context.legendBar = QdBarType();
    paintLegends(axis, painted);
    // The legends leave the scale of the pane's last series. The cursor price has to match the
    // price labels, which use the first.
    if (!axis.series.empty())
        takeSeriesScale(0, axis);
    const double cursorY = context.mousePos.y();
    const bool cursorInside = inner.y() < cursorY && cursorY < inner.bottom();
    if (context.orderMode) {
        // In order mode the main pane alone gets a line, without crosshair or information box. The
        // price stored here is the one QdChartInteraction sends with an order click.
        if (axis.index == 0 && cursorInside) {
            paintCursorPrice(outer, inner, cursorY, Qt::blue, QRectF(), painted);
            context.mousePrice = context.yToValue(cursorY);
        }
        return;
    }
    InfoBox box;
    // A legend bar without a valid start time means that no legend reported a bar, and then
    // box.rect stays empty and nothing is painted for it.
    if (context.crosshairVisible && axis.index == 0 && !axis.label.isEmpty() && !axis.series.empty()
        && context.legendBar.startTime.isValid())
        box = layoutInfoBox(inner);
    if (context.crosshairVisible && cursorInside) {
        paintCursorPrice(outer, inner, cursorY, Qt::white, box.rect, painted);
        paintCrosshairSubScale(axis, outer, inner, cursorY, painted);
    }
    if (!box.rect.isEmpty())
        paintInfoBox(box, painted);
}

// Each item drawn moves context.legendRect's left edge on, so that edge tells where the next one
// starts and, at the end, how much of the line was used. The wrap settings hold for this pane
// alone and are reset before returning.
void QdChartPainter::paintLegends(QdAxisClass &axis, std::vector<QRectF> &painted)
{
    QdPaintContextClass &context = view.context;
    painter.setFont(font);
    // Never left of the left edge, so that a pane too narrow for its title gives an empty room and
    // not one of negative width.
    context.legendRect.setRight(std::max(context.legendRect.left(), legendEnd(axis)));
    // The items keep within the room themselves; a clip would only send
    // every glyph down the raster engine's slow path.
    painter.setClipping(false);
    const QRectF line(QPointF(context.legendRect.left(), context.legendRect.bottom() - metrics.height()),
                      context.legendRect.bottomRight());
    const QRectF inner = axis.plotRect;
    QdPaintContextClass::LegendWrap &wrap = context.legendWrap;
    wrap = QdPaintContextClass::LegendWrap();
    wrap.left = line.left();
    wrap.right = inner.right() - kLegendGap;
    wrap.top = inner.top() + 1;
    wrap.lineHeight = std::ceil(metrics.height());
    // The values a narrow pane's title line has no room for go on over the
    // top of its plot, leaving it a line's height at least.
    wrap.linesLeft = std::min(kLegendWrapLines, int(inner.height() / wrap.lineHeight) - 1);
    wrap.background = view.palette.background;
    wrap.background.setAlpha(200);
    const double start = context.legendRect.left();
    if (axis.index == 0 && !axis.instrumentText.isEmpty()) {
        // The instrument's id alone where its name leaves no room.
        const QString whole = axis.instrumentText;
        const bool fits = textPainter.advance(painter, whole) <= context.legendRect.width();
        // The id is what stands before the first space: AB12 of AB12 Name.
        context.drawText(fits ? whole : whole.section(QLatin1Char(' '), 0, 0), QColor(255, 255, 255), 5);
    }
    for (int i = 0; i < int(axis.series.size()); ++i) {
        takeSeriesScale(i, axis);
        for (const auto &graph : axis.series[size_t(i)].graphs) {
            if (graph->visible)
                graph->OnPaintLegend(context);
        }
    }
    // An unwrapped legend covers the line from where it started to where the last item ended. Once
    // items have wrapped, the whole line is recorded, and the boxes drawn over the plot are added
    // below.
    const double end = std::min(context.legendRect.left(), line.right());
    if (!wrap.onWrapLine && end > start)
        painted.push_back(QRectF(QPointF(start, line.top()), QPointF(end, line.bottom())));
    else if (wrap.onWrapLine)
        painted.push_back(line);
    for (const QRectF &box : wrap.drawn)
        painted.push_back(box);
    // Remembered beyond this pane for layoutInfoBox, which tries to keep the information box off
    // them.
    legendBoxes.insert(legendBoxes.end(), wrap.drawn.begin(), wrap.drawn.end());
    wrap = QdPaintContextClass::LegendWrap();
}

// Where the pane's title texts on the right of the legend line begin, less
// a gap: the title and the selector of the main pane, the label of the
// second pane, the selector of the others.
double QdChartPainter::legendEnd(const QdAxisClass &axis)
{
    const QRectF inner = axis.plotRect;
    if (axis.index == 1)
        return inner.right() - (axis.label.isEmpty() ? 0.0 : textPainter.advance(painter, axis.label) + kLegendGap);
    const bool selector = axis.index >= 2 || !axis.label.isEmpty();
    // For a main pane ending at 795 with a selector 46 wide, the selector starts at 749 and the
    // title ends at 744; a title 100 wide then leaves the legend up to 744 - 100 - 5 = 639.
    double end = selector ? axis.selectorRect.left() - kLegendGap : inner.right();
    if (axis.index == 0 && !axis.title.isEmpty())
        end -= textPainter.advance(painter, axis.title) + kLegendGap;
    return end;
}

QRectF QdChartPainter::devicePixelRow(double left, double right, double y) const
{
    // The row of device pixels that holds y: at ratio 1.5, y = 100.5 is 150.75 in device pixels,
    // so row 150, which runs from 100 to 100.67 in logical units. devicePixelColumn does the same
    // for x.
    const double top = std::floor(y * ratio) / ratio;
    return QRectF(QPointF(left, top), QPointF(right, top + 1 / ratio));
}

QRectF QdChartPainter::devicePixelColumn(double x, double top, double bottom) const
{
    const double left = std::floor(x * ratio) / ratio;
    return QRectF(QPointF(left, top), QPointF(left + 1 / ratio, bottom));
}

// The crosshair lines lie on whole device pixels: crisp, and filled far
// faster than a line straddling two pixels.
void QdChartPainter::paintCursorPrice(const QRectF &outer, const QRectF &inner, double y, const QColor &lineColor,
                                      const QRectF &avoid, std::vector<QRectF> &painted)
{
    const QRectF line = devicePixelRow(inner.x() - 5, inner.right(), y);
    painter.fillRect(line, lineColor);
    exactRects.push_back(line);
    painter.setPen(pen(lineColor, 1 / ratio));
    // The label is as wide as the price column but stands inside the pane, right above the line.
    // With the plot from 60 to 795 and the pane starting at 0 it spans 730 to 790.
    const double m = inner.x() - outer.x();
    QRectF label(inner.right() - m - 5, y - 12, m, 12);
    // Beside the information box rather than under it.
    if (label.intersects(avoid))
        label.moveRight(avoid.left() - 5);
    painted.push_back(
        text(label, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, fittedPrice(view.context.yToValue(y), view.context.precision, m)));
}

void QdChartPainter::paintCrosshairSubScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, double y,
                                            std::vector<QRectF> &painted)
{
    if (!axis.subScaleFunction)
        return;
    const QdSubScaleResult sub = axis.subScaleFunction(view.context, y);
    // With a sub scale column the text goes into it, in the pen paintCursorPrice has just set, so
    // that call has to come first. Without the column there is little room beside the plot, so the
    // text gets a filled box of its own, and an empty text gets none.
    if (view.document.showSubScale) {
        painted.push_back(text(QRectF(inner.right() + 1, y - 12, outer.right() + 5 - (inner.right() + 1), 12),
                               Qt::AlignLeft | Qt::AlignVCenter, sub.text));
    } else if (!sub.text.isEmpty()) {
        const QRectF box(QPointF(inner.right(), y - 12), QPointF(outer.right() + 3, y));
        painter.fillRect(box, view.palette.infoText);
        painter.setPen(pen(view.palette.background, 1.0));
        text(box, Qt::AlignRight | Qt::AlignVCenter, sub.text);
        painted.push_back(box);
    }
}

// Holds what layoutOverlayLabels found, so it is to be asked after paintBase on the same object.
// The caller passes the boxes on to the cursor layer.
std::vector<QRectF> QdChartPainter::overlayLabelBoxes() const
{
    std::vector<QRectF> boxes;
    for (const QdOverlayLabelLayout::Label &label : overlayLabels) {
        if (!label.box.isEmpty())
            boxes.push_back(label.box);
    }
    return boxes;
}

// Inside the main pane, in a top corner away from the cursor, so that it
// covers neither the price labels nor the bar under the cursor; its rows
// are as tall as the font and as many as fit in the pane.
QdChartPainter::InfoBox QdChartPainter::layoutInfoBox(const QRectF &inner)
{
    const QdPaintContextClass &context = view.context;
    InfoBox box;
    box.rows = QdInfoBox::rows(context.legendBar, context.legendReferencePrice, context.precision, view.palette);
    // As wide as its widest row, and never narrower than the time row, so
    // that it does not change its width from bar to bar.
    double widest = textPainter.advance(painter, QStringLiteral("88888888"));
    for (const QdInfoBox::Row &row : box.rows)
        widest = std::max(widest, textPainter.advance(painter, row.text));
    box.rowHeight = std::max(QdInfoBox::kRowHeight, std::ceil(metrics.height()));
    // Two of the four paddings are inside the box and two are left around it. Were the padding 4
    // and the rows 16 high, a pane of 120 would fit int((120 - 16) / 16) = 6 rows.
    const int fit = int(std::floor((inner.height() - 4 * QdInfoBox::kPadding) / box.rowHeight));
    if (fit < int(box.rows.size())) {
        box.rows = QdInfoBox::compactRows(box.rows);
        // The compact rows have texts of their own, so they are measured again. The width can only
        // grow by this.
        for (const QdInfoBox::Row &row : box.rows)
            widest = std::max(widest, textPainter.advance(painter, row.text));
    }
    // Whole rows only, and none at all when not even the time and one
    // value fit.
    box.shown = std::min(int(box.rows.size()), fit);
    // Below two rows the rectangle stays empty, which the caller takes to mean no box.
    if (box.shown >= 2) {
        const QSizeF size(std::ceil(widest) + 2 * QdInfoBox::kPadding, box.shown * box.rowHeight + 2 * QdInfoBox::kPadding);
        // Clear of the legend a narrow pane wraps over its plot where a
        // corner is, else over it: the box shows the same bar.
        std::vector<QRectF> avoid = baseOverlayLabels;
        avoid.insert(avoid.end(), legendBoxes.begin(), legendBoxes.end());
        box.rect = QdInfoBox::place(inner, context.mousePos.x(), size, avoid);
        if (box.rect.isEmpty())
            box.rect = QdInfoBox::place(inner, context.mousePos.x(), size, baseOverlayLabels);
    }
    return box;
}

void QdChartPainter::paintInfoBox(const InfoBox &box, std::vector<QRectF> &painted)
{
    const QdPalette &palette = view.palette;
    const QRectF &rect = box.rect;
    painter.fillRect(rect, palette.background);
    // The bottom and right edges are moved in by one device pixel, so that the border lies within
    // rect and restoring rect removes all of it.
    for (const QRectF &edge : {devicePixelRow(rect.left(), rect.right(), rect.top()),
                               devicePixelRow(rect.left(), rect.right(), rect.bottom() - 1 / ratio)})
        painter.fillRect(edge, palette.foreground);
    QdColumnSpans sides(ratio);
    sides.addColumn(rect.left(), rect.top(), rect.bottom());
    sides.addColumn(rect.right() - 1 / ratio, rect.top(), rect.bottom());
    sides.fill(painter, palette.foreground);
    for (int i = 0; i < box.shown; ++i) {
        const QdInfoBox::Row &row = box.rows[size_t(i)];
        // A row without a colour keeps the pen that was set before it.
        if (row.color.isValid())
            painter.setPen(pen(row.color, i == 0 ? 1 / ratio : 1.0));
        text(QRectF(rect.x(), rect.y() + QdInfoBox::kPadding + i * box.rowHeight, rect.width(), box.rowHeight),
             Qt::AlignCenter, row.text);
    }
    painted.push_back(rect);
}

// Turns the ticks into labels with their text. Without a crosshair label it gives the set painted
// on the base; with one, the set this frame should show, less the labels the crosshair's time
// would cover. Ticks whose label meets the last one kept, or has no text, are left out.
std::vector<QdChartPainter::TimeLabel> QdChartPainter::timeLabels(const QRectF &plot, double plotBottom,
                                                                 const QRectF *crosshairLabel) const
{
    QdPaintContextClass &context = view.context;
    const double labelWidth = std::max(120.0, 75 - 10 * ratio);
    const bool trend = context.trendWindowActive();
    std::vector<TimeLabel> labels;
    QDate memory;
    QRectF lastDrawn;
    for (double x : tickPositions(plot, plotBottom)) {
        const QRectF label = keepInside(QRectF(x - labelWidth / 2, plotBottom + 2, labelWidth, 32));
        if (!lastDrawn.isEmpty() && label.intersects(lastDrawn))
            continue;
        // Left of the plot no crosshair time is drawn, so no label has to give way there.
        if (crosshairLabel && plot.x() <= context.mousePos.x() && label.intersects(*crosshairLabel))
            continue;
        const QDateTime t = context.xToTime(x);
        // memory is handed on from label to label, and a label left out above does not reach it.
        // Dropping one can therefore change the text of the next, which paintTimeLabelChanges
        // allows for.
        const QString value = trend ? t.toString(QStringLiteral("H:mm")) : QdTimeAxisText::dateAwareLabel(t, memory);
        if (value.isEmpty())
            continue;
        labels.push_back({label, value});
        lastDrawn = label;
    }
    return labels;
}

// Begins 1 below the plot, clear of the frame's bottom line. In a widget 600 high the plot ends at
// 568 and the band runs from 569 to 604, past the widget's edge.
QRectF QdChartPainter::timeLabelBand() const
{
    const QRectF plot = plotRect();
    return QRectF(widgetRect.x(), plot.bottom() + 1, widgetRect.width(), 35);
}

// To be called after paintBase, and after the caller has copied the band without labels. The
// labels are returned because the cursor layer needs them to tell what a frame changes.
std::vector<QdChartPainter::TimeLabel> QdChartPainter::paintBaseTimeLabels()
{
    prepareContext();
    const QRectF plot = plotRect();
    view.context.plotRect = plot;
    std::vector<TimeLabel> labels = timeLabels(plot, plot.y() + plot.height(), nullptr);
    painter.setPen(pen(view.palette.label, 1 / ratio));
    for (const TimeLabel &label : labels)
        text(label.rect, Qt::AlignHCenter | Qt::AlignVCenter, label.text);
    return labels;
}

// Labels that this frame drops or changes are taken away (the band as it
// was before the base's labels goes back there), new ones drawn. Where
// labels overlap one another the whole band is done again.
void QdChartPainter::paintTimeLabelChanges(const TimeLabels &baseLabels, const std::vector<TimeLabel> &labels,
                                           std::vector<QRectF> &painted)
{
    // If the crosshair's time hides the second of three labels and nothing else changes, gone
    // holds that one and added is empty, so a single rectangle is put back. A label whose text
    // changes is in both lists.
    std::vector<TimeLabel> gone;
    for (const TimeLabel &label : baseLabels.labels) {
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            gone.push_back(label);
    }
    std::vector<TimeLabel> added;
    for (const TimeLabel &label : labels) {
        if (std::find(baseLabels.labels.begin(), baseLabels.labels.end(), label) == baseLabels.labels.end())
            added.push_back(label);
    }
    if (gone.empty() && added.empty())
        return;
    std::vector<QRectF> areas;
    for (const std::vector<TimeLabel> *list : {&baseLabels.labels, &labels}) {
        for (const TimeLabel &label : *list)
            areas.push_back(label.rect);
    }
    // Equal rectangles do not count, since a label in both sets has the same place in each. With a
    // true overlap, erasing one label would cut into a neighbour that is not drawn again, so every
    // label of the frame is redrawn.
    bool overlapping = false;
    for (size_t i = 0; i < areas.size() && !overlapping; ++i) {
        for (size_t k = i + 1; k < areas.size() && !overlapping; ++k)
            overlapping = areas[i] != areas[k] && areas[i].intersects(areas[k]);
    }
    std::vector<QRectF> erased;
    if (overlapping) {
        erased.push_back(baseLabels.band);
        added = labels;
    } else {
        // The places of added labels are cleared too, so that new text never lands on old.
        for (const std::vector<TimeLabel> *list : {&gone, &added}) {
            for (const TimeLabel &label : *list)
                erased.push_back(label.rect.intersected(baseLabels.band));
        }
    }
    const double imageRatio = baseLabels.bandWithoutLabels.devicePixelRatio();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRectF &area : erased) {
        // From logical units in the widget to pixels in the copied band: at ratio 2 with the band
        // at 0, 569, an area at 100, 570 of size 120 by 32 is read from 200, 2 at size 240 by 64.
        const QRectF source((area.topLeft() - baseLabels.band.topLeft()) * imageRatio, area.size() * imageRatio);
        painter.drawImage(area, baseLabels.bandWithoutLabels, source);
        painted.push_back(area);
    }
    painter.restore();
    painter.setPen(pen(view.palette.label, 1 / ratio));
    for (const TimeLabel &label : added)
        text(label.rect, Qt::AlignHCenter | Qt::AlignVCenter, label.text);
}

void QdChartPainter::paintCrosshairTime(const QRectF &plot, double plotBottom, const QRectF &crosshairLabel,
                                        const QString &time, std::vector<QRectF> &painted)
{
    QdPaintContextClass &context = view.context;
    const double x = context.mousePos.x();
    // Strictly inside the plot at both ends; on the edge or beyond it neither the line nor the
    // time is drawn.
    if (!(plot.x() < x && x < plot.x() + plot.width()))
        return;
    const double top = view.document.topMargin + widgetRect.y();
    QdColumnSpans line(ratio);
    line.addColumn(x, top, plotBottom + 5);
    line.fill(painter, Qt::white);
    // Has to name the same pixels QdColumnSpans fills. If the two rounded differently, the next
    // frame would leave part of the line standing.
    exactRects.push_back(devicePixelColumn(x, top, plotBottom + 5));
    painter.setPen(pen(Qt::white, 1 / ratio));
    painted.push_back(text(crosshairLabel, Qt::AlignCenter, time));
}

void QdChartPainter::paintDragFeedback(const Overlays &overlays, const QdDrawObjectMapper &mapper,
                                       std::vector<QRectF> &painted)
{
    const QdDocumentClass &document = view.document;
    if (document.axes.empty())
        return;
    const QRectF inner = document.axes.front().plotRect;
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    // Up to two drawings: the one being dragged, if its index is valid, and the one being created,
    // which is painted as selected. Both are copied out of overlays, with a flag for selected.
    std::vector<std::pair<QdDrawObjectParam, bool>> feedback;
    if (overlays.drawings && overlays.draggedIndex >= 0 && overlays.draggedIndex < overlays.drawings->size())
        feedback.emplace_back(overlays.drawings->at(overlays.draggedIndex),
                              overlays.draggedIndex == overlays.selectedIndex);
    if (overlays.creating)
        feedback.emplace_back(overlays.newObject, true);
    if (feedback.empty())
        return;
    painter.save();
    painter.setClipRect(inner);
    for (const auto &drawing : feedback) {
        paintDrawObject(mapper, &painter, drawing.first, drawing.second);
        // Cut to the plot like the painting itself, so that a drawing reaching far outside does
        // not make the next frame restore more than was touched.
        const QRectF bounds = drawObjectBounds(mapper, drawing.first).intersected(inner);
        if (!bounds.isEmpty())
            painted.push_back(bounds);
    }
    painter.restore();
}

} // namespace QuoteDisplay
