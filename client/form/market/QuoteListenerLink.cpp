#include "form/market/QuoteListenerLink.h"

#include <QMetaObject>

QuoteListenerLink::QuoteListenerLink(QObject *target, std::function<void(const InstrumentQuoteModel &)> deliver)
    : target(target)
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
    // Qt drops the call when the target is destroyed before it runs.
    if (target)
        QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

void QuoteListenerLink::detach()
{
    std::lock_guard<std::recursive_mutex> locker(lock);
    target = nullptr;
}
