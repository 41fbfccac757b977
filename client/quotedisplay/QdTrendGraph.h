#pragma once

#include "quotedisplay/QdGraphObject.h"

#include <limits>
#include <memory>

namespace QuoteDisplay {

class QdBarList;
class QdPaintContextClass;

// The time-share chart: close and average lines with the base-value line in
// "PRICE", volume lines in "VOLUME", the open-interest line in
// "OPENINTEREST". Each trading day gets lines of its own. GUI thread only.
class QdTrendGraph : public QdGraphObject
{
public:
    QdTrendGraph() = default;
    QdTrendGraph(const QdTrendGraph &) = default;
    QdTrendGraph(QdTrendGraph &&) = default;
    QdTrendGraph &operator=(const QdTrendGraph &) = default;
    QdTrendGraph &operator=(QdTrendGraph &&) = default;
    ~QdTrendGraph() override = default;

    void OnTimeLayout(QdTimeLayoutContext &context) override;
    void OnLayout(QdLayoutContext &context) override;
    void OnPaint(QdPaintContext &context) override;
    void OnPaintLegend(QdLegendContext &context) override;

    std::shared_ptr<QdBarList> getBars() const;
    void setBars(std::shared_ptr<QdBarList> list);
    double getBaseValue() const;
    void setBaseValue(double value);

    std::shared_ptr<QdBarList> bars;
    // The reference price; NaN draws no base line and leaves the scale as the
    // prices make it.
    double baseValue = std::numeric_limits<double>::quiet_NaN();

private:
    bool layoutRange(QdPaintContextClass &context, int &first, int &last) const;
    bool paintRange(QdPaintContextClass &context, int &first, int &last) const;
    bool indexRange(QdPaintContextClass &context, int &first, int &last) const;
    void paintPrice(QdPaintContextClass &context, int first, int last) const;
    void paintVolume(QdPaintContextClass &context, int first, int last) const;
    void paintOpenInterest(QdPaintContextClass &context, int first, int last) const;
};

} // namespace QuoteDisplay
