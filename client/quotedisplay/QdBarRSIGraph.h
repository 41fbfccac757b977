#pragma once

#include "quotedisplay/QdBarIndicatorGraph.h"

namespace QuoteDisplay {

class QdBarList;

// RSI over three periods. A bar rises when its close is above its own open and falls when below; RSI = 100 − 100 / (up / down + 1) with up and down the mean moves of the rising and of the falling bars of the window. A window without falling bars reads 100 when some bar rose and 50 when none moved.
class QdBarRSIGraph : public QdBarIndicatorGraph
{
public:
    QdBarRSIGraph() = default;
    QdBarRSIGraph(int32_t period1, int32_t period2, int32_t period3);
    QdBarRSIGraph(const QdBarRSIGraph &) = default;
    QdBarRSIGraph(QdBarRSIGraph &&) = default;
    QdBarRSIGraph &operator=(const QdBarRSIGraph &) = default;
    QdBarRSIGraph &operator=(QdBarRSIGraph &&) = default;
    ~QdBarRSIGraph() override = default;

    void OnPaint(QdPaintContext &context) override;

    // The items for the view span; see the class comment.
    static std::vector<QdIndicatorItem> compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                const QDateTime &viewEnd, int32_t period1,
                                                int32_t period2, int32_t period3);

    int32_t rsiPeriods[3] = {6, 12, 24};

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
