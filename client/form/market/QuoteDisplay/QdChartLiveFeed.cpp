/*
 * Turns pushes into bar changes and then into as few repaints as possible. Each merge returns
 * flags that redraw collects in pendingRedraw; applyRedraw spends them at once, or after the drain
 * when mergeBatch is running. A flag whose chart is hidden stays set, so applyRedraw has to be
 * called again when the page changes. The latest quote is kept here because the next merge needs
 * it as the one before.
 */
#include "form/market/QuoteDisplay/QdChartLiveFeed.h"

#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "form/market/QuoteDisplay/QdChartPages.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <easylogging++.h>

#include <utility>

using namespace QuoteDisplay;

QdChartLiveFeed::QdChartLiveFeed(QdBarMerger &barMerger, QWidget *owner, QdChartPages &charts, ShowQuote show)
    : merger(barMerger)
    , window(owner)
    , pages(charts)
    , showQuote(std::move(show))
{
}

const InstrumentQuoteModel &QdChartLiveFeed::quote() const
{
    return lastQuote;
}

void QdChartLiveFeed::setQuote(const InstrumentQuoteModel &quote)
{
    lastQuote = quote;
}

void QdChartLiveFeed::restart()
{
    outsideSessionsReported = false;
}

void QdChartLiveFeed::mergeBatch(const std::function<void()> &drain)
{
    // The pushes of one batch (a quote, its K-line bar, its deals) merge
    // first; each chart then lays out and repaints once.
    mergingBatch = true;
    drain();
    mergingBatch = false;
    applyRedraw();
}

void QdChartLiveFeed::redraw(int changed)
{
    // The mask keeps the OutsideSessions flag out of the pending bits, since no chart in
    // applyRedraw would clear it.
    pendingRedraw |= changed & (QdBarMerger::KLineChanged | QdBarMerger::TrendChanged);
    if (!mergingBatch)
        applyRedraw();
}

// The chart of the other page waits until its page shows.
void QdChartLiveFeed::applyRedraw()
{
    const std::pair<QdBarWidgetControl *, int> charts[] = {{pages.kLine(), QdBarMerger::KLineChanged},
                                                           {pages.trend(), QdBarMerger::TrendChanged}};
    for (const auto &[control, changed] : charts) {
        // isVisibleTo asks whether the chart would show if the window did, so a chart on the
        // current page is laid out even while the window itself is hidden.
        if ((pendingRedraw & changed) && control->getWidget()->isVisibleTo(window)) {
            pendingRedraw &= ~changed;
            control->updateData();
        }
    }
}

void QdChartLiveFeed::mergeKLine(const QString &instrumentId, const sinalKlineData &bar)
{
    const int changed = merger.mergeKLine(instrumentId, bar);
    redraw(changed);
    if (changed & QdBarMerger::OutsideSessions)
        reportOutsideSessions(instrumentId, QdBarMerger::pushStart(bar));
}

void QdChartLiveFeed::reportOutsideSessions(const QString &instrumentId, const QDateTime &time)
{
    // Once per instrument and load: the pushes keep coming every second.
    if (outsideSessionsReported)
        return;
    outsideSessionsReported = true;
    LOG(WARNING) << QStringLiteral("合约：%1 的行情时间 %2 不在交易时段内，K线停在最后一根")
                        .arg(instrumentId, time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void QdChartLiveFeed::mergeQuote(const QString &instrumentId, const InstrumentQuoteModel &quote)
{
    // The empty id is tested on its own because it would equal an empty instrumentId when nothing
    // is on show.
    if (quote.instrumentID.isEmpty() || quote.instrumentID != instrumentId)
        return;
    // Copied before lastQuote is overwritten: the merger gets both quotes, and showQuote already
    // finds the new one through quote().
    const InstrumentQuoteModel previous = lastQuote;
    lastQuote = quote;
    showQuote(quote);
    const int changed = merger.mergeQuote(instrumentId, quote, previous);
    redraw(changed);
    if (changed & QdBarMerger::OutsideSessions)
        reportOutsideSessions(instrumentId, QdBarMerger::quoteTime(quote));
}
