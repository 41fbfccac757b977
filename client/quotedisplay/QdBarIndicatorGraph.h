#pragma once

#include "quotedisplay/QdGraphObject.h"
#include "quotedisplay/QdIndicatorItem.h"
#include "quotedisplay/QdRecursionStates.h"
#include "quotedisplay/QdRunningRange.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace QuoteDisplay {

class QdBarList;
class QdPaintContextClass;

// Base of the sub-chart indicators: three values per bar from the bar list
// and three integer parameters. A recursion (MACD, KDJ) starts at the first
// bar of the loaded history, so a bar's values are a pure function of the
// bars and the parameters, whatever bar the view begins with; the states
// before the view come from QdRecursionStates, which keeps them. The items
// of the visible bars are kept from one layout pass to the next with the
// state of the recursion after each bar, so a pass redoes only the bars that
// changed or came into view (the bar list says from where it changed): a
// live update of the last bar costs one bar. A new first visible bar redoes
// the visible items from the state kept before it; new parameters or another
// list redo everything. GUI thread only.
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
    // What an indicator carries from one bar to the next.
    using State = QdRecursionStates::State;
    // The bars of a view's items: the recursion steps from bar seed on
    // (initialState is the state before it), the items run from first
    // (seed or later) to last.
    struct Span
    {
        int seed = 0;
        int first = 0;
        int last = -1;
    };

    virtual Parameters getParameters() const = 0;
    virtual void setParameters(const Parameters &parameters) = 0;
    // "MACD", "KDJ" or "RSI": the key prefix and the legend title.
    virtual QString getIndicatorName() const = 0;
    virtual QStringList getValueLabels() const = 0;
    virtual QColor getValue3Color() const = 0;
    // False when the view gives no items.
    virtual bool itemSpan(const QdBarList &bars, const QDateTime &viewBegin, const QDateTime &viewEnd,
                          Span &span) const = 0;
    virtual State initialState(const QdBarList &bars, const Span &span) const = 0;
    // Appends the items of bars from..last, each with the state after it;
    // state is the one after bar from - 1.
    virtual void appendItems(const QdBarList &bars, int from, int last, State state,
                             std::vector<QdIndicatorItem> &items, std::vector<State> &states) const = 0;

    // Every item of the view, computed afresh from the seed.
    std::vector<QdIndicatorItem> computeAll(const QdBarList &bars, const QDateTime &viewBegin,
                                            const QDateTime &viewEnd) const;
    // The three curves at one point per pixel at most, or, for MACD, the
    // curves of value1 and value2 and the histogram of value3.
    void paintCurves(QdPaintContext &context, bool histogram);

private:
    struct CacheKey
    {
        const QdBarList *list = nullptr;
        Parameters parameters{};
        int seed = -1;
        bool operator==(const CacheKey &other) const;
    };

    // Brings the items to the span, keeping what is still valid; returns
    // whether any item changed.
    bool refreshItems(const Span &span);
    // The state of the recursion before the span's first item.
    State stateBefore(const QdBarList &list, const Span &span);
    // The range of the items' values from the given item on; the items
    // before it kept theirs.
    void updateItemsRange(size_t from);
    bool endsRegularly(size_t i) const;
    // The x of the end of item i: the right edge of its bar's slot.
    double itemEndX(QdPaintContextClass &context, size_t i) const;
    const QdIndicatorItem *findItem(const QDateTime &time) const;

    // An item a paint draws, at the end of its bar.
    struct DrawnItem
    {
        size_t item;
        double x;
    };
    // What the drawn items were chosen for in the bar window.
    struct DrawnKey
    {
        int windowFirst = 0;
        int windowLast = -1;
        double slotWidth = 0.0;
        double left = 0.0;
        int itemsFirstBar = 0;
        bool operator==(const DrawnKey &other) const;
    };

    // The items a paint draws, each more than a minimum step right of the
    // one before: at most about one a pixel column. In the bar window they
    // are kept while the window stays, and a change of the items or the
    // bars chooses again from where it began, so a dense chart's frame
    // costs its columns, not its bars.
    const std::vector<DrawnItem> &drawnItems(QdPaintContextClass &context);
    // The first item whose end may have moved since the items were drawn.
    size_t firstMovedItem(const DrawnKey &key) const;

    std::vector<State> states;
    QdRecursionStates seedStates;
    // Whether each item ends regularly (endsRegularly), for itemEndX.
    std::vector<uint8_t> regularEnds;
    CacheKey cacheKey;
    uint64_t cachedRevision = 0;
    // The bar of the first item.
    int itemsFirstBar = 0;
    // Counts the changes of the items; the last one changed them from
    // itemsChangedFrom on.
    uint64_t itemsRevision = 0;
    size_t itemsChangedFrom = 0;
    std::vector<DrawnItem> drawn;
    DrawnKey drawnKey;
    bool drawnKept = false;
    uint64_t drawnItemsRevision = 0;
    uint64_t drawnBarsRevision = 0;
    QdRunningRange itemsRange;
};

} // namespace QuoteDisplay
