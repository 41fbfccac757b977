/*
 * Declares, as pure virtual calls, what a graph can ask while it paints: the crosshair, the
 * drawing tools and the conversions both ways between time and x and between value and y.
 */
#pragma once

#include "quotedisplay/QdContext.h"

#include <QPointF>
#include <QRectF>

class QPainter;

namespace QuoteDisplay {

struct QdPalette;
class QdTimeScale;

// The paint pass: mapping between data and pixels of the current pane.
class QdPaintContext : public QdContext
{
public:
    virtual bool isCrosshairVisible() const = 0;
    virtual QPointF getMousePos() const = 0;
    virtual QDateTime getMouseTime() = 0;
    virtual int getReservedInt() const = 0;
    virtual int getPrecision() const = 0;
    virtual double getPixelRatio() const = 0;
    // A writable reference: QdPaintContextClass returns the very member its conversions read, so a
    // change made here shifts later mapping.
    virtual QRectF &getPlotRect() = 0;
    virtual QdPalette *getPalette() const = 0;
    virtual QPainter *getPainter() const = 0;
    virtual QdTimeScale *getTimeScale() const = 0;
    virtual double timeToX(const QDateTime &time) = 0;
    virtual double valueToY(double value) const = 0;
    virtual QDateTime xToTime(double x) = 0;
    virtual double yToRangeValue(double y, double low, double high) const = 0;
    virtual double yToSeriesValue(double y, QdSeries &series) const = 0;
    virtual double yToValue(double y) const = 0;
    virtual double getMaxValue() const = 0;
    virtual double getMinValue() const = 0;
};

} // namespace QuoteDisplay
