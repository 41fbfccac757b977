#pragma once

#include <QMap>
#include <QString>

namespace QuoteDisplay {

class QdTimeLayoutContext;
class QdLayoutContext;
class QdPaintContext;
class QdLegendContext;

// Base of every graph drawn into a series. Graphs are owned through
// std::shared_ptr (a series may share one with a chart control); the
// document's passes call them on the GUI thread.
class QdGraphObject
{
public:
    QdGraphObject() = default;
    QdGraphObject(const QdGraphObject &) = default;
    QdGraphObject(QdGraphObject &&) = default;
    QdGraphObject &operator=(const QdGraphObject &) = default;
    QdGraphObject &operator=(QdGraphObject &&) = default;
    virtual ~QdGraphObject() = default;

    virtual void OnDataUpdated();
    virtual void OnTimeLayout(QdTimeLayoutContext &context) = 0;
    virtual void OnLayout(QdLayoutContext &context) = 0;
    virtual void OnPaint(QdPaintContext &context) = 0;
    virtual void OnPaintLegend(QdLegendContext &context);
    virtual void OnGetParams(QMap<QString, QString> &params);
    virtual void OnSetParams(const QMap<QString, QString> &params);

    // The time-layout, layout, paint and legend passes skip a hidden graph.
    bool visible = true;
};

} // namespace QuoteDisplay
