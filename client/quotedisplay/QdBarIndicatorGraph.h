#pragma once

#include "quotedisplay/QdGraphObject.h"
#include "quotedisplay/QdIndicatorItem.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace QuoteDisplay {

class QdBarList;

// Base of the sub-chart indicators: three values per bar from the bar list
// and three integer parameters. The values are a pure function of the bars,
// the parameters and the visible time span, computed when one of them
// changes rather than on every frame. GUI thread only.
class QdBarIndicatorGraph : public QdGraphObject
{
public:
    using Parameters = std::array<int32_t, 3>;

    QdBarIndicatorGraph() = default;
    QdBarIndicatorGraph(const QdBarIndicatorGraph &) = default;
    QdBarIndicatorGraph(QdBarIndicatorGraph &&) = default;
    QdBarIndicatorGraph &operator=(const QdBarIndicatorGraph &) = default;
    QdBarIndicatorGraph &operator=(QdBarIndicatorGraph &&) = default;
    ~QdBarIndicatorGraph() override = default;

    void OnTimeLayout(QdTimeLayoutContext &context) override;
    void OnLayout(QdLayoutContext &context) override;
    void OnPaintLegend(QdLegendContext &context) override;
    void OnGetParams(QMap<QString, QString> &params) override;
    void OnSetParams(const QMap<QString, QString> &params) override;

    const std::vector<QdIndicatorItem> &getIndicatorItems() const;

    std::shared_ptr<QdBarList> bars;
    std::vector<QdIndicatorItem> indicatorItems;

protected:
    virtual Parameters getParameters() const = 0;
    virtual void setParameters(const Parameters &parameters) = 0;
    // "MACD", "KDJ" or "RSI": the key prefix and the legend title.
    virtual QString getIndicatorName() const = 0;
    virtual QStringList getValueLabels() const = 0;
    virtual QColor getValue3Color() const = 0;
    // How many bars before the visible start the computation reads.
    virtual int getWarmUpBars() const = 0;
    virtual std::vector<QdIndicatorItem> computeItems(const QDateTime &viewBegin,
                                                     const QDateTime &viewEnd) const = 0;

    // The three curves at one point per pixel at most, or, for MACD, the
    // curves of value1 and value2 and the histogram of value3.
    void paintCurves(QdPaintContext &context, bool histogram) const;

private:
    struct CacheKey
    {
        const QdBarList *list = nullptr;
        QDateTime viewBegin;
        QDateTime viewEnd;
        Parameters parameters{};
        uint64_t fingerprint = 0;
        bool operator==(const CacheKey &other) const;
    };

    const QdIndicatorItem *findItem(const QDateTime &time) const;

    CacheKey cacheKey;
    double itemsMin = 0.0;
    double itemsMax = 0.0;
    bool itemsHaveRange = false;
};

} // namespace QuoteDisplay
