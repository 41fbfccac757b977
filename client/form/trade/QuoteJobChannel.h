#pragma once

#include "form/trade/QuoteJobOutcome.h"

#include <deque>
#include <mutex>

class QObject;

// Carries the outcomes of a widget's pool-thread jobs to the widget: the
// outcome travels under this channel's own lock and the widget is woken by
// a queued call of one of its slots, made under the same lock only while
// the widget is attached, so a closed widget is never called.
//
// Threads: send from any thread; take and detach on the widget's thread.
class QuoteJobChannel
{
public:
    // slot: the normalised name of a slot without arguments, e.g. "takeOutcomes".
    QuoteJobChannel(QObject *target, const char *slot);

    void send(QuoteJobOutcome outcome);
    std::deque<QuoteJobOutcome> take();
    // From here on outcomes are dropped.
    void detach();

private:
    std::mutex lock;
    QObject *target;
    const char *const slot;
    std::deque<QuoteJobOutcome> outcomes;
};
