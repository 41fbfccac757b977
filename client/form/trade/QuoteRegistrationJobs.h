#pragma once

#include "form/trade/OrderEntryContext.h"

#include <QString>

#include <memory>

class QuoteJobChannel;
class QuoteJobOutcome;
class QuoteListenerLink;
class QuoteTaskQueue;

// The quote registration, withdrawal and snapshot jobs an order-entry window
// queues on its pool-thread queue, with their log lines; the outcomes go
// back through the window's channel. Queue from the window's thread.
class QuoteRegistrationJobs
{
public:
    // Withdraws `previous` first when it is not empty, then registers `id`.
    static void registerQuote(QuoteTaskQueue &queue, const OrderEntryContext::Regist &regist,
                              const std::shared_ptr<QuoteListenerLink> &link,
                              const std::shared_ptr<QuoteJobChannel> &outcomes, const QString &previous,
                              const QString &id);
    static void deregisterQuote(QuoteTaskQueue &queue, const OrderEntryContext::Regist &regist,
                                const std::shared_ptr<QuoteListenerLink> &link, const QString &id);
    // Takes a registration outcome into the window's registration state: an
    // outcome for the id last sent says whether it holds, and a refused one
    // forgets the id; an outcome for an id since replaced changes nothing.
    static void applyRegistration(const QuoteJobOutcome &outcome, QString &registeredId, bool &registered);
    static void requestSnapshot(QuoteTaskQueue &queue, const OrderEntryContext::Snapshot &snapshot,
                                const std::shared_ptr<QuoteJobChannel> &outcomes, const QString &id);
};
