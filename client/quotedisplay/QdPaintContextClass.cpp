/*
 * Holds the state shared by the layout, paint and legend passes and converts between data and
 * pixels with it. Layout calls widen the time and value ranges, and paint calls read the resulting
 * scale through plotRect. An x goes through the bar window if that is active, else the trend
 * window, else a linear view over trading milliseconds. Legend calls eat up legendRect from the
 * left and move on to wrap lines. Results depend on the fields at the moment of the call, so these
 * must be set before mapping starts.
 */
#include "quotedisplay/QdPaintContextClass.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdSeriesClass.h"
#include "quotedisplay/QdTextPainter.h"
#include "quotedisplay/QdTimeScale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QuoteDisplay {

QDateTime QdPaintContextClass::getViewBeginTime() const
{
    return viewBeginTime;
}

QDateTime QdPaintContextClass::getViewEndTime() const
{
    return viewEndTime;
}

QdAxis *QdPaintContextClass::getAxis() const
{
    return axis;
}

QdSeries *QdPaintContextClass::getSeries() const
{
    return series;
}

void QdPaintContextClass::addTimeRange(const QDateTime &begin, const QDateTime &end)
{
    addTime(begin);
    addTime(end);
}

// An invalid bound counts as not yet set, so the first valid time becomes both begin and end.
void QdPaintContextClass::addTime(const QDateTime &time)
{
    if (!time.isValid())
        return;
    if (!dataBeginTime.isValid() || time < dataBeginTime)
        dataBeginTime = time;
    if (!dataEndTime.isValid() || time > dataEndTime)
        dataEndTime = time;
}

double QdPaintContextClass::getMaxValue() const
{
    return maxValue;
}

double QdPaintContextClass::getMinValue() const
{
    return minValue;
}

// The test against the count lets the mapping index the list without checks of its own, even if
// the list has shrunk since the window was set.
bool QdPaintContextClass::barWindowActive() const
{
    return barWindowList && 0 <= barWindowFirst && barWindowFirst <= barWindowLast
           && barWindowLast < barWindowList->getCount();
}

bool QdPaintContextClass::trendWindowActive() const
{
    // The sentinel is the smallest int64_t, so the order test alone would accept an unset first
    // value.
    return trendFirstMsecs != noTradingMsecs && trendLastMsecs >= trendFirstMsecs;
}

double QdPaintContextClass::barSlotWidth() const
{
    if (barWidth > 0.0)
        return barWidth;
    // Both ends count: a window of 10 to 19 with 2 right slots has 12 slots, each 50 pixels wide
    // in a plot of 600.
    const int slotCount = barWindowLast + barWindowRightSlots - barWindowFirst + 1;
    return plotRect.width() / std::max(slotCount, 1);
}

double QdPaintContextClass::trendUnitPixels() const
{
    if (trendUnitWidth > 0.0)
        return trendUnitWidth;
    const int64_t units = trendLastMsecs + trendRightUnits - trendFirstMsecs + 1;
    return plotRect.width() / static_cast<double>(std::max<int64_t>(units, 1));
}

double QdPaintContextClass::timeToX(const QDateTime &time)
{
    if (barWindowActive()) {
        const double w = barSlotWidth();
        const int found = barWindowList->getIndex(time, 0);
        if (found >= 0 && w > 0.0) {
            // A bar found outside the window is pulled to its first or last bar, so x stays within
            // the slots of the window.
            const int b = std::max(barWindowFirst, std::min(found, barWindowLast));
            const double base = (b - barWindowFirst) * w + plotRect.x();
            const QdBarType &bar = std::as_const(*barWindowList)[b];
            const int64_t t = QdExchangeTime::toMsecs(time);
            const int64_t start = QdExchangeTime::toMsecs(bar.startTime);
            const int64_t end = QdExchangeTime::toMsecs(bar.endTime);
            int64_t duration = end - start;
            if (duration < 2)
                duration = 1;
            if (t <= start)
                return base;
            if (t < end)
                return base + static_cast<double>(t - start) / duration * w;
            return base + w;
        }
    }
    if (!timeScale)
        return plotRect.x();
    if (trendWindowActive()) {
        const double u = trendUnitPixels();
        if (u > 0.0) {
            // Times beyond either end of the window stick to its first or last unit.
            const int64_t m = std::min(timeScale->toTradingMsecs(time), trendLastMsecs);
            return (std::max(trendFirstMsecs, m) - trendFirstMsecs) * u + plotRect.x();
        }
    }
    if (viewSpanMsecs <= 0)
        return plotRect.x();
    // With a view beginning at 1000, a span of 4000 and a width of 800, trading millisecond 2000
    // lies 200 pixels into the plot.
    return (timeScale->toTradingMsecs(time) - viewBeginMsecs) * plotRect.width() / viewSpanMsecs
           + plotRect.x();
}

// One NaN drops the whole pair. The range only grows, and both fields start at 0, so without other
// starting values 100 to 110 would give 0 to 110.
void QdPaintContextClass::addValueRange(double low, double high)
{
    if (std::isnan(low) || std::isnan(high))
        return;
    minValue = std::min(minValue, low);
    maxValue = std::max(maxValue, high);
}

void QdPaintContextClass::addValue(double value)
{
    if (std::isnan(value))
        return;
    minValue = std::min(minValue, value);
    maxValue = std::max(maxValue, value);
}

bool QdPaintContextClass::isCrosshairVisible() const
{
    return crosshairVisible;
}

QPointF QdPaintContextClass::getMousePos() const
{
    return mousePos;
}

QDateTime QdPaintContextClass::getMouseTime()
{
    const double x = mousePos.x();
    const double right = plotRect.x() + plotRect.width();
    // A pointer outside the plot on either side reads as the plot's right edge.
    if (x < plotRect.x() || x >= right)
        return xToTime(right);
    if (timeScale) {
        const int64_t m = tradingMsecsAtX(x);
        if (m != noTradingMsecs)
            return timeScale->fromTradingMsecs(m);
    }
    const int index = barIndexAtX(x);
    if (index >= 0)
        return std::as_const(*barWindowList)[index].startTime;
    return xToTime(x);
}

int QdPaintContextClass::getReservedInt() const
{
    return reservedInt;
}

int QdPaintContextClass::getPrecision() const
{
    return precision;
}

double QdPaintContextClass::getPixelRatio() const
{
    return pixelRatio;
}

QRectF &QdPaintContextClass::getPlotRect()
{
    return plotRect;
}

QdPalette *QdPaintContextClass::getPalette() const
{
    return palette;
}

QPainter *QdPaintContextClass::getPainter() const
{
    return painter;
}

QdTimeScale *QdPaintContextClass::getTimeScale() const
{
    return timeScale;
}

// Only an exact zero is replaced, so a flat range maps as if it were one unit high.
double QdPaintContextClass::safeValueSpan() const
{
    return valueSpan != 0.0 ? valueSpan : 1.0;
}

double QdPaintContextClass::valueToY(double value) const
{
    const double top = plotRect.y();
    const double h = plotRect.height();
    // With top 0, height 200, maximum 110 and span 20, the value 105 lies at 50, or at 150 when
    // inverted.
    const double offset = (maxValue - value) * h / safeValueSpan();
    return inverted ? top + h - offset : top + offset;
}

// The formula of valueToY multiplied out, so the two must change together. With the numbers there
// the offset is 1100 and the slope -10, and 105 again gives 50. The result is a snapshot: take a
// new one after the plot rectangle, the scale or the inversion changes.
QdPaintContextClass::ValueToY QdPaintContextClass::valueMapping() const
{
    const double top = plotRect.y();
    const double h = plotRect.height();
    const double perValue = h / safeValueSpan();
    if (inverted)
        return {top + h - maxValue * perValue, perValue};
    return {top + maxValue * perValue, -perValue};
}

QDateTime QdPaintContextClass::xToTime(double x)
{
    // The bar window comes first because it needs no time scale; with neither, the result is an
    // invalid time.
    const int index = barIndexAtX(x);
    if (index >= 0)
        return std::as_const(*barWindowList)[index].startTime;
    if (!timeScale)
        return QDateTime();
    const int64_t m = tradingMsecsAtX(x);
    if (m != noTradingMsecs)
        return timeScale->fromTradingMsecs(m);
    if (plotRect.width() <= 0.0)
        return timeScale->fromTradingMsecs(viewBeginMsecs);
    const double msecs = (x - plotRect.x()) * viewSpanMsecs / plotRect.width() + viewBeginMsecs;
    return timeScale->fromTradingMsecs(static_cast<int64_t>(msecs));
}

double QdPaintContextClass::yToRangeValue(double y, double low, double high) const
{
    const double h = plotRect.height();
    // A plot without height yields high, or low when inverted, instead of dividing by zero.
    const double t = h > 0.0 ? (y - plotRect.y()) * (high - low) / h : 0.0;
    return inverted ? low + t : high - t;
}

double QdPaintContextClass::yToSeriesValue(double y, QdSeries &s) const
{
    // The cast is unchecked, so the series passed in must be a QdSeriesClass.
    const auto &values = static_cast<QdSeriesClass &>(s);
    return yToRangeValue(y, values.minValue, values.maxValue);
}

double QdPaintContextClass::yToValue(double y) const
{
    const double h = plotRect.height();
    // Undoes valueToY, provided that minValue lies one value span below maxValue.
    const double t = h > 0.0 ? (y - plotRect.y()) * safeValueSpan() / h : 0.0;
    return inverted ? minValue + t : maxValue - t;
}

// An item that does not fit whole in what is left of the legend line is
// left out, and so are the items after it: a cut item reads wrong.
void QdPaintContextClass::drawText(const QString &text, const QColor &color, double gap)
{
    if (!painter)
        return;
    // Measures with the same tool that draws below, so that the fit test matches the drawn text.
    const double width = textPainter ? textPainter->advance(*painter, text)
                         : fontMetrics ? fontMetrics->horizontalAdvance(text)
                                       : QFontMetricsF(painter->font()).horizontalAdvance(text);
    // An item is whole or on the next line; without one it is left out, and
    // so is every item after it.
    if (width > legendRect.width() && !(nextLegendLine() && width <= legendRect.width())) {
        legendRect.setLeft(legendRect.right());
        return;
    }
    // Wrap lines lie over the graphs, so the background is filled before the text, and the box is
    // recorded; items on the title line are not.
    if (legendWrap.onWrapLine) {
        const QRectF box(legendRect.left(), legendRect.top(), width, legendRect.height());
        painter->fillRect(box, legendWrap.background);
        legendWrap.drawn.push_back(box);
    }
    painter->setPen(color);
    // Unclipped: its line may be a pixel taller than the legend line's room.
    if (textPainter)
        textPainter->draw(*painter, legendRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip, text);
    else
        painter->drawText(legendRect, Qt::AlignLeft | Qt::AlignBottom, text);
    // With 100 pixels left, a text of 60 and a gap of 10 leave 30, so an item of 40 then needs a
    // wrap line.
    legendRect.setLeft(legendRect.left() + width + gap);
}

// Uses up a line even if the item then proves too wide for it. With top 20 and height 15, the
// first line spans 20 to 35 and the second 35 to 50.
bool QdPaintContextClass::nextLegendLine()
{
    LegendWrap &wrap = legendWrap;
    if (wrap.linesLeft <= 0 || !(wrap.lineHeight > 0.0))
        return false;
    --wrap.linesLeft;
    wrap.onWrapLine = true;
    legendRect = QRectF(wrap.left, wrap.top, std::max(0.0, wrap.right - wrap.left), wrap.lineHeight);
    wrap.top += wrap.lineHeight;
    return true;
}

void QdPaintContextClass::setLegendBar(const QdBarType &bar, double referencePrice)
{
    legendBar = bar;
    legendReferencePrice = referencePrice;
}

int QdPaintContextClass::barIndexAtX(double x) const
{
    if (!barWindowActive())
        return -1;
    const double w = barSlotWidth();
    if (!(w > 0.0))
        return -1;
    // With first bar 10 and slots of 50, an x 120 pixels into the plot gives 12. Clamping happens
    // before the cast, so a far-off x cannot overflow the int.
    const double slot = barWindowFirst + std::floor((x - plotRect.x()) / w);
    return static_cast<int>(std::clamp(slot, double(barWindowFirst), double(barWindowLast)));
}

double QdPaintContextClass::barIndexToX(int index) const
{
    const double w = barWindowActive() ? barSlotWidth() : 0.0;
    if (!(w > 0.0))
        return plotRect.x();
    const int b = std::max(barWindowFirst, std::min(index, barWindowLast));
    // The half puts x in the middle of the slot: bar 12 of that window lies at 125, which
    // barIndexAtX maps back to 12.
    return (b - barWindowFirst + 0.5) * w + plotRect.x();
}

// Returns noTradingMsecs when no trend window is usable, which callers must test for before
// converting to a time.
int64_t QdPaintContextClass::tradingMsecsAtX(double x) const
{
    if (!trendWindowActive())
        return noTradingMsecs;
    const double u = trendUnitPixels();
    if (!(u > 0.0))
        return noTradingMsecs;
    const double m = trendFirstMsecs + std::floor((x - plotRect.x()) / u);
    return static_cast<int64_t>(
        std::clamp(m, double(trendFirstMsecs), double(trendLastMsecs)));
}

// Zero means there is no trend scale, so test the result before dividing by it.
double QdPaintContextClass::pixelsPerTradingMsec() const
{
    if (!trendWindowActive() || plotRect.width() <= 0.0)
        return 0.0;
    return trendUnitPixels();
}

// The early return leaves first and last untouched; after it both are written, whatever the
// result.
bool QdPaintContextClass::getBarWindowForTradingRange(QdBarList *list, int &first, int &last) const
{
    if (!trendWindowActive() || !list || list->getCount() == 0 || !timeScale)
        return false;
    first = std::max(list->getIndex(timeScale->fromTradingMsecs(trendFirstMsecs), -1), 0);
    last = list->getIndex(timeScale->fromTradingMsecs(trendLastMsecs), 1);
    // Raises last to first when the lookup falls short, then caps it at the final bar of the list.
    last = std::min(std::max(last, first), list->getCount() - 1);
    return 0 <= first && first <= last;
}

} // namespace QuoteDisplay
