#pragma once

#include "quotedisplay/QdBarIndicatorGraph.h"

namespace QuoteDisplay {

class QdBarList;

// KDJ: RSV of the close within the highest high and lowest low of rsvPeriod bars, K and D its smoothings (K = D = 50 before the first loaded bar, whatever the view), J = 3K − 2D. A window without range (high equal to low) has the neutral RSV 50.
class QdBarKDJGraph : public QdBarIndicatorGraph
{
public:
    QdBarKDJGraph() = default;
    QdBarKDJGraph(int32_t rsvPeriod, int32_t kPeriod, int32_t dPeriod);
    QdBarKDJGraph(const QdBarKDJGraph &) = default;
    QdBarKDJGraph(QdBarKDJGraph &&) = default;
    QdBarKDJGraph &operator=(const QdBarKDJGraph &) = default;
    QdBarKDJGraph &operator=(QdBarKDJGraph &&) = default;
    ~QdBarKDJGraph() override = default;

    void OnPaint(QdPaintContext &context) override;

    // The items for the view span; see the class comment.
    static std::vector<QdIndicatorItem> compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                const QDateTime &viewEnd, int32_t rsvPeriod, int32_t kPeriod,
                                                int32_t dPeriod);

    int32_t rsvPeriod = 9;
    int32_t kPeriod = 3;
    int32_t dPeriod = 3;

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
