#pragma once

#include "quotedisplay/QdSubScaleResult.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>

namespace QuoteDisplay {

class QdPaintContext;
class QdSeries;
struct QdGraphParam;

// The sub-scale text of a pane at height y; the context's current pane is the
// pane asked.
using QdSubScaleFunction = std::function<QdSubScaleResult(QdPaintContext &context, double y)>;

// One pane of a chart: its series stacked over the shared time axis.
class QdAxis
{
public:
    QdAxis() = default;
    QdAxis(const QdAxis &) = default;
    QdAxis(QdAxis &&) = default;
    QdAxis &operator=(const QdAxis &) = default;
    QdAxis &operator=(QdAxis &&) = default;
    virtual ~QdAxis() = default;

    virtual QString getName() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual QString getTitle() const = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual QString getLabel() const = 0;
    virtual void setLabel(const QString &label) = 0;
    virtual QString getInstrumentText() const = 0;
    virtual void setInstrumentText(const QString &text) = 0;
    virtual QColor getColor() const = 0;
    virtual void setColor(const QColor &color) = 0;
    virtual int getWeight() const = 0;
    virtual void setWeight(int weight) = 0;
    virtual QdSubScaleFunction getSubScaleFunction() const = 0;
    // An empty function installs the default one.
    virtual void setSubScaleFunction(const QdSubScaleFunction &function) = 0;
    virtual uint16_t getIndex() const = 0;
    virtual QdSeries *getMainSeries() = 0;
    virtual QdSeries *addSeries() = 0;
    virtual int getSeriesCount() const = 0;
    virtual void setSeriesCount(int count) = 0;
    // Null for an index outside the pane's series.
    virtual QdSeries *getSeriesAt(int index) = 0;
    virtual void clearSeries() = 0;
    virtual void getGraphParam(QdGraphParam &param) const = 0;
    virtual void setGraphParam(const QdGraphParam &param) = 0;
    virtual QRectF getPlotRect() const = 0;
    virtual QRectF getRect() const = 0;
};

} // namespace QuoteDisplay
