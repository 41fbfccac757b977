#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QString>

namespace QuoteDisplay {

class QdAxis;
class QdSeries;
struct QdBarType;
struct QdPalette;

// The legend line of a pane: graphs append coloured texts from the left and
// report the bar under the crosshair for the widget's info box.
class QdLegendContext
{
public:
    QdLegendContext() = default;
    QdLegendContext(const QdLegendContext &) = default;
    QdLegendContext(QdLegendContext &&) = default;
    QdLegendContext &operator=(const QdLegendContext &) = default;
    QdLegendContext &operator=(QdLegendContext &&) = default;
    virtual ~QdLegendContext() = default;

    virtual void drawText(const QString &text, const QColor &color, double gap) = 0;
    virtual QDateTime xToTime(double x) = 0;
    virtual QdPalette *getPalette() const = 0;
    virtual QPointF getMousePos() const = 0;
    virtual QDateTime getMouseTime() = 0;
    virtual int getReservedInt() const = 0;
    virtual int getPrecision() const = 0;
    virtual QdAxis *getAxis() const = 0;
    virtual QdSeries *getSeries() const = 0;
    virtual bool isCrosshairVisible() const = 0;
    virtual void setLegendBar(const QdBarType &bar, double referencePrice) = 0;
};

} // namespace QuoteDisplay
