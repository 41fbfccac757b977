/*
 * Passes pushes on to the handlers under the same lock that detach takes, so no handler is running
 * or can start once detach returns. A handler must not call detach itself: the mutex is not
 * recursive.
 */
#include "form/market/QuoteDisplay/QdChartListenerLink.h"

QdChartListenerLink::QdChartListenerLink(Handlers handlers)
    : handlers(std::move(handlers))
{
}

void QdChartListenerLink::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    std::lock_guard<std::mutex> locker(lock);
    if (attached)
        handlers.quote(quote);
}

void QdChartListenerLink::onKLinePushed(sinalKlineData bar)
{
    std::lock_guard<std::mutex> locker(lock);
    if (attached)
        handlers.kLine(bar);
}

void QdChartListenerLink::onDealDetailPushed(InstrumentDealDetailModel deal)
{
    std::lock_guard<std::mutex> locker(lock);
    if (attached)
        handlers.deal(deal);
}

void QdChartListenerLink::detach()
{
    std::lock_guard<std::mutex> locker(lock);
    attached = false;
}
