#pragma once

#include "quotedisplay/QdBarIndicatorGraph.h"

namespace QuoteDisplay {

class QdBarList;

// MACD: DIFF of a fast and a slow exponential average of the close, DEA its weighted smoothing (deaWeight tenths of the previous DEA), and the histogram 2 × (DIFF − DEA). The recursions start at the first loaded bar's close, whatever the view.
class QdBarMACDGraph : public QdBarIndicatorGraph
{
public:
    QdBarMACDGraph() = default;
    QdBarMACDGraph(int32_t fastPeriod, int32_t slowPeriod, int32_t deaWeight);
    QdBarMACDGraph(const QdBarMACDGraph &) = default;
    QdBarMACDGraph(QdBarMACDGraph &&) = default;
    QdBarMACDGraph &operator=(const QdBarMACDGraph &) = default;
    QdBarMACDGraph &operator=(QdBarMACDGraph &&) = default;
    ~QdBarMACDGraph() override = default;

    void OnPaint(QdPaintContext &context) override;

    // The items for the view span; see the class comment.
    static std::vector<QdIndicatorItem> compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                const QDateTime &viewEnd, int32_t fastPeriod, int32_t slowPeriod,
                                                int32_t deaWeight);

    int32_t fastPeriod = 12;
    int32_t slowPeriod = 26;
    int32_t deaWeight = 8;

protected:
    Parameters getParameters() const override;
    void setParameters(const Parameters &parameters) override;
    QString getIndicatorName() const override;
    QStringList getValueLabels() const override;
    QColor getValue3Color() const override;
    bool itemSpan(const QdBarList &bars, const QDateTime &viewBegin, const QDateTime &viewEnd,
                  Span &span) const override;
    State initialState(const QdBarList &bars, const Span &span) const override;
    void appendItems(const QdBarList &bars, int from, int last, State state, std::vector<QdIndicatorItem> &items,
                     std::vector<State> &states) const override;
};

} // namespace QuoteDisplay
