/*
 * Hands job outcomes between threads through a locked queue: send appends and posts a wake-up,
 * take empties the queue in one swap, and detach ends delivery.
 */
#include "form/trade/QuoteJobChannel.h"

#include <QMetaObject>
#include <QObject>

QuoteJobChannel::QuoteJobChannel(QObject *target, const char *slot)
    : target(target)
    , slot(slot)
{
}

void QuoteJobChannel::send(QuoteJobOutcome outcome)
{
    std::lock_guard<std::mutex> locker(lock);
    if (!target)
        return;
    outcomes.push_back(std::move(outcome));
    // Queued, so the slot never runs inside this lock, which take needs too.
    QMetaObject::invokeMethod(target, slot, Qt::QueuedConnection);
}

std::deque<QuoteJobOutcome> QuoteJobChannel::take()
{
    std::lock_guard<std::mutex> locker(lock);
    std::deque<QuoteJobOutcome> taken;
    taken.swap(outcomes);
    return taken;
}

void QuoteJobChannel::detach()
{
    std::lock_guard<std::mutex> locker(lock);
    target = nullptr;
    outcomes.clear();
}
