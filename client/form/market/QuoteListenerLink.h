#pragma once

#include "manager/market/IQuoteDataListener.h"

#include <QObject>

#include <functional>
#include <mutex>

class PostedCalls;

// The listener a quote view registers with the market-data manager in its
// stead, held by shared pointer: registration tasks keep it alive, so the
// manager never holds a pointer to a destroyed view, and the view detaches
// itself on destruction, after which quotes and posted results are dropped.
//
// Threads: made and detached on the target's thread; onSimpleQuotePushed and
// post from any thread. The lock is held while a quote is handed on, so
// detach waits for a hand-over in progress; quotes reach the target's thread
// through its queued (automatic) signal, posted work through PostedCalls.
class QuoteListenerLink : public IQuoteDataListener
{
public:
    // deliver is called under the lock with the target alive; it only emits
    // the target's signal.
    QuoteListenerLink(QObject *target, std::function<void(const InstrumentQuoteModel &)> deliver);

    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;
    // Runs work on the target's thread later, unless the target is gone by
    // then.
    void post(std::function<void()> work);
    void detach();

private:
    std::recursive_mutex lock;
    QObject *target;
    // The target's child; null once detached.
    PostedCalls *calls;
    const std::function<void(const InstrumentQuoteModel &)> deliver;
};
