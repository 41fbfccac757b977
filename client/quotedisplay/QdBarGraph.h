#pragma once

#include "quotedisplay/QdBarDisplayItem.h"
#include "quotedisplay/QdGraphObject.h"

#include <QColor>

#include <cstdint>
#include <memory>
#include <vector>

namespace QuoteDisplay {

class QdBarList;
class QdPaintContextClass;

// Candlesticks with the overlays MA, BOLL, EXPMA and ENE in a "PRICE"
// series, volume bars in "VOLUME" and the open-interest line in
// "OPENINTEREST"; one graph usually serves all three series.
//
// The overlay values are a pure function of the bars, the parameters and the
// visible range. They are computed when one of these changes, not on every
// frame: the layout pass compares a fingerprint of the bars it reads with the
// one of the last computation. GUI thread only.
class QdBarGraph : public QdGraphObject
{
public:
    static const QColor maColors[5];
    static constexpr int maCount = 5;

    QdBarGraph() = default;
    QdBarGraph(const QdBarGraph &) = default;
    QdBarGraph(QdBarGraph &&) = default;
    QdBarGraph &operator=(const QdBarGraph &) = default;
    QdBarGraph &operator=(QdBarGraph &&) = default;
    ~QdBarGraph() override = default;

    void OnDataUpdated() override;
    void OnTimeLayout(QdTimeLayoutContext &context) override;
    void OnLayout(QdLayoutContext &context) override;
    void OnPaint(QdPaintContext &context) override;
    void OnPaintLegend(QdLegendContext &context) override;
    void OnGetParams(QMap<QString, QString> &params) override;
    void OnSetParams(const QMap<QString, QString> &params) override;

    std::shared_ptr<QdBarList> &getBars();
    void setBars(const std::shared_ptr<QdBarList> &list);
    bool getShowMA() const;
    void setShowMA(bool show);
    bool getShowBOLL() const;
    void setShowBOLL(bool show);
    bool getShowEXPMA() const;
    void setShowEXPMA(bool show);
    bool getShowENE() const;
    void setShowENE(bool show);

    // The cache of the last layout pass, for the paint and legend passes.
    const std::vector<QdBarDisplayItem> &getDisplayBars() const;
    // The item whose [start, end] holds the time, or null.
    const QdBarDisplayItem *findDisplayItem(const QDateTime &time) const;

    bool showMA = false;
    bool maDone = false;
    int32_t maPeriods[5] = {5, 10, 20, 40, 60};
    bool showBOLL = false;
    bool bollDone = false;
    int32_t bollPeriod = 26;
    int32_t bollWidth = 2;
    bool showEXPMA = false;
    bool expmaDone = false;
    int32_t expmaPeriods[2] = {12, 50};
    bool showENE = false;
    bool eneDone = false;
    int32_t enePeriod = 25;
    int32_t eneUpperPercent = 6;
    int32_t eneLowerPercent = 6;
    std::shared_ptr<QdBarList> bars;
    std::vector<QdBarDisplayItem> displayBars;

private:
    // What the cached items were computed from.
    struct CacheKey
    {
        const QdBarList *list = nullptr;
        int first = -1;
        int last = -1;
        uint64_t fingerprint = 0;
        std::vector<int32_t> parameters;
        bool operator==(const CacheKey &other) const;
    };

    bool visibleRange(QdPaintContextClass &context, int &first, int &last) const;
    // The x of the bar's start and end.
    void slotEdges(QdPaintContextClass &context, const QdBarDisplayItem &item, double &x0, double &x1) const;
    CacheKey keyFor(int first, int last) const;
    void rebuild(int first, int last);
    void computeMA();
    void computeBOLL();
    void computeEXPMA();
    void computeENE();
    // Every overlay value of the cache, for the first series of a pass.
    void addOverlayValues(QdLayoutContext &context) const;
    void paintPrice(QdPaintContextClass &context) const;
    void paintVolume(QdPaintContextClass &context) const;
    void paintOpenInterest(QdPaintContextClass &context) const;
    void paintPriceLegend(QdLegendContext &context, const QdBarType &bar, double previousClose) const;

    CacheKey cacheKey;
    // Set by OnDataUpdated: the next layout call checks the cache and adds
    // the overlay values.
    bool layoutPending = true;
};

} // namespace QuoteDisplay
