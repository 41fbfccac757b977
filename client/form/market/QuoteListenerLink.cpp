#include "form/market/QuoteListenerLink.h"

#include "util/PostedCalls.h"

QuoteListenerLink::QuoteListenerLink(QObject *target, std::function<void(const InstrumentQuoteModel &)> deliver)
    : target(target)
    , calls(new PostedCalls(target))
    , deliver(std::move(deliver))
{
}

void QuoteListenerLink::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    // Recursive: a snapshot re-delivered on the target's own thread reaches
    // the target directly and may lead to another one.
    std::lock_guard<std::recursive_mutex> locker(lock);
    if (target)
        deliver(quote);
}

void QuoteListenerLink::post(std::function<void()> work)
{
    std::lock_guard<std::recursive_mutex> locker(lock);
    // The calls go with the target when it is destroyed before they run.
    if (calls)
        calls->post(std::move(work));
}

void QuoteListenerLink::detach()
{
    std::lock_guard<std::recursive_mutex> locker(lock);
    target = nullptr;
    calls = nullptr;
}
