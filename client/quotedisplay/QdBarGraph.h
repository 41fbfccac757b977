#pragma once

#include "quotedisplay/QdBarColumns.h"
#include "quotedisplay/QdBarDisplayItem.h"
#include "quotedisplay/QdBarPaintData.h"
#include "quotedisplay/QdGraphObject.h"
#include "quotedisplay/QdRecursionStates.h"
#include "quotedisplay/QdRunningRange.h"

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
// visible range, kept from one layout pass to the next: a pass redoes only
// the bars that changed or came into view (the bar list says from where it
// changed), so a live update of the last bar costs one bar per overlay. EXPMA
// starts at the close of the first loaded bar, so its value at a bar does
// not depend on the view; a new first visible bar takes its seed from the
// states kept before it (QdRecursionStates) and redoes the visible bars. A
// change of the parameters or of the list redoes everything. The value
// ranges run from the first visible bar and are redone from the first bar
// changed. A chart with more bars than pixel columns draws its columns
// (QdBarColumns), kept from one paint to the next. GUI thread only.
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
    // What the cached items were computed from besides the bars.
    struct CacheKey
    {
        const QdBarList *list = nullptr;
        std::vector<int32_t> parameters;
        bool operator==(const CacheKey &other) const;
    };

    bool visibleRange(QdPaintContextClass &context, int &first, int &last) const;
    CacheKey currentKey() const;
    // Brings the items to bars first..last, keeping what is still valid;
    // returns whether any item changed.
    bool refreshDisplayBars(int first, int last);
    void rebuild(int first, int last);
    void appendBars(int from, int last);
    // The overlay values of the items from the index on; EXPMA from
    // expmaFrom, as it carries over from one item to the next.
    void computeOverlays(size_t from, size_t expmaFrom);
    void computeMA(size_t from);
    void computeBOLL(size_t from);
    void computeEXPMA(size_t from);
    // The exponential average of period n after bar index, from e before it.
    static double expmaStep(double e, int index, double close, int32_t n);
    void computeENE(size_t from);
    void updateOverlayRange(size_t from);
    // The least and greatest price, volume and open interest of a range of
    // bars, NaN-free, running from its first bar.
    struct SeriesRanges
    {
        bool valid = false;
        const QdBarList *list = nullptr;
        uint64_t revision = 0;
        int first = -1;
        int last = -1;
        QdRunningRange price;
        QdRunningRange volume;
        QdRunningRange interest;
    };

    const SeriesRanges &seriesRanges(int first, int last);
    void addSeriesRange(QdLayoutContext &context, const QString &type, int first, int last);
    void paintPrice(QdPaintContextClass &context);
    void paintVolume(QdPaintContextClass &context);
    void paintOpenInterest(QdPaintContextClass &context);
    void paintPriceLegend(QdLegendContext &context, const QdBarType &bar, double previousClose) const;

    CacheKey cacheKey;
    uint64_t cachedRevision = 0;
    // The range of every overlay value of the items, running from the first.
    QdRunningRange overlayRange;
    SeriesRanges ranges;
    // What the paint passes read of the items.
    QdBarPaintData paintData;
    QdRecursionStates expmaStates;
    // What the paint passes draw of a chart denser than the screen.
    QdBarColumns columns;
    // Set by OnDataUpdated: the next layout call refreshes the items and
    // adds the overlay values.
    bool layoutPending = true;
};

} // namespace QuoteDisplay
