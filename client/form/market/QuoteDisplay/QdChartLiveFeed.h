#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/sinalKlineData.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;
class QdBarMerger;
class QdChartPages;

// The chart window's live pushes of the instrument on show: the latest
// quote, and the merge of quotes and K-line pushes into the two charts' bar
// lists (QdBarMerger). A whole batch of pushes merges before each chart
// changed is laid out and repainted once; the chart of the page not shown
// waits until its page shows. A push past the sessions is logged once per
// load. GUI thread only.
class QdChartLiveFeed
{
public:
    // Shows a quote pushed for the instrument on show.
    using ShowQuote = std::function<void(const InstrumentQuoteModel &quote)>;

    QdChartLiveFeed(QdBarMerger &merger, QWidget *window, QdChartPages &pages, ShowQuote showQuote);

    // The latest quote or snapshot of the instrument on show.
    const InstrumentQuoteModel &quote() const;
    // A snapshot a load read, or none for a new instrument.
    void setQuote(const InstrumentQuoteModel &quote);
    // A new load: a push past its sessions is logged again.
    void restart();
    void mergeKLine(const QString &instrumentId, const sinalKlineData &bar);
    // Quotes of another instrument than the one on show are left out.
    void mergeQuote(const QString &instrumentId, const InstrumentQuoteModel &quote);
    // Runs the pushes of a batch (drain), then lays the charts out.
    void mergeBatch(const std::function<void()> &drain);
    // Lays out and repaints the charts the merges changed whose page shows.
    void applyRedraw();

private:
    // At once, or after the batch of pushes being merged.
    void redraw(int changed);
    void reportOutsideSessions(const QString &instrumentId, const QDateTime &time);

    QdBarMerger &merger;
    QWidget *window;
    QdChartPages &pages;
    ShowQuote showQuote;
    InstrumentQuoteModel lastQuote;
    bool outsideSessionsReported = false;
    // QdBarMerger::Changed flags of the charts whose repaint waits.
    int pendingRedraw = 0;
    bool mergingBatch = false;
};
