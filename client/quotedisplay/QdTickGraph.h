#pragma once

#include "quotedisplay/QdGraphObject.h"
#include "quotedisplay/QdTickDisplayPoint.h"

#include <list>
#include <memory>
#include <vector>

namespace QuoteDisplay {

class QdPaintContextClass;
class QdTickList;

// The tick chart: one tick list per trading day; ticks closer than a pixel
// and 30 seconds are merged into one point. GUI thread only.
class QdTickGraph : public QdGraphObject
{
public:
    QdTickGraph() = default;
    QdTickGraph(const QdTickGraph &) = default;
    QdTickGraph(QdTickGraph &&) = default;
    QdTickGraph &operator=(const QdTickGraph &) = default;
    QdTickGraph &operator=(QdTickGraph &&) = default;
    ~QdTickGraph() override = default;

    void OnDataUpdated() override;
    void OnTimeLayout(QdTimeLayoutContext &context) override;
    void OnLayout(QdLayoutContext &context) override;
    void OnPaint(QdPaintContext &context) override;
    void OnPaintLegend(QdLegendContext &context) override;

    void addTicks(const std::shared_ptr<QdTickList> &list);
    void clearTicks();
    // The first list whose first and last tick enclose the time, or null.
    std::shared_ptr<QdTickList> getTickList(const QDateTime &time) const;

    std::list<std::shared_ptr<QdTickList>> tickLists;
    std::vector<QdTickDisplayPoint> tickPoints;

private:
    void buildPoints(QdPaintContextClass &context, const QdTickList &list);
    void addRange(QdPaintContextClass &context, const QdTickList &list) const;
    bool overlapsView(const QdPaintContextClass &context, const QdTickList &list) const;
};

} // namespace QuoteDisplay
