/*
 * Queues closures that call the quote functions and turn the replies into log lines and, for
 * registrations and snapshots, into an outcome sent through the channel. The closures copy the
 * function objects, shared pointers and ids, so they don't depend on the caller's variables once
 * queued. A registration outcome is later passed to applyRegistration, which decides whether it
 * still concerns the id the window holds. A withdrawal sends no outcome; its result is only
 * logged.
 */
#include "form/trade/QuoteRegistrationJobs.h"

#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteTaskQueue.h"
#include "form/trade/QuoteJobChannel.h"
#include "form/trade/QuoteJobOutcome.h"
#include "message/market/MarketMessageBase.h"

#include <easylogging++.h>

namespace {

// Outcome of a registration reply: registered (or nothing to do) or not.
bool registrationSucceeded(MarketMessageBase *reply, const QString &id)
{
    if (!reply) {
        LOG(ERROR) << QStringLiteral("订阅simple行情操作失败.%1").arg(id);
        return false;
    }
    // Tested before result, because command 0 counts as success whatever result holds.
    if (reply->command == 0) {
        LOG(INFO) << QStringLiteral("无需进行任何操作");
        return true;
    }
    if (reply->result == 0) {
        LOG(INFO) << QStringLiteral("订阅simple行情操作成功.%1").arg(id);
        return true;
    }
    LOG(ERROR) << QStringLiteral("订阅simple行情操作失败.%1").arg(id);
    return false;
}

void logDeregistration(MarketMessageBase *reply, const QString &id)
{
    if (!reply)
        LOG(ERROR) << QStringLiteral("取消订阅simple行情操作失败.toBeAddedList size:%1").arg(1);
    else if (reply->command == 0)
        LOG(INFO) << QStringLiteral("无需进行任何操作");
    else if (reply->result == 0)
        LOG(INFO) << QStringLiteral("取消订阅simple行情操作成功.%1").arg(id);
    else
        LOG(ERROR) << QStringLiteral("取消订阅simple行情操作失败.%1").arg(id);
}

void deregister(const OrderEntryContext::Regist &regist, IQuoteDataListener *listener, const QString &id)
{
    // Tells whether the callback ran at all: a call that returns without it is logged as a
    // failure, the same as a null reply.
    bool replied = false;
    regist(listener, QuoteRegistType_DeregistSimple, false, {id}, [&](MarketMessageBase *reply) {
        replied = true;
        logDeregistration(reply, id);
    });
    if (!replied)
        logDeregistration(nullptr, id);
}

} // namespace

void QuoteRegistrationJobs::registerQuote(QuoteTaskQueue &queue, const OrderEntryContext::Regist &regist,
                                          const std::shared_ptr<QuoteListenerLink> &link,
                                          const std::shared_ptr<QuoteJobChannel> &outcomes,
                                          const QString &previous, const QString &id)
{
    queue.submit([regist, link, outcomes, previous, id] {
        // Runs in the same job, so the old id is withdrawn before the new one is registered. A
        // failed withdrawal is logged and doesn't stop the registration.
        if (!previous.isEmpty())
            deregister(regist, link.get(), previous);
        QuoteJobOutcome outcome;
        outcome.instrumentId = id;
        // The callback writes to this job's local outcome, so it has to run before regist returns.
        // If it isn't called, registered stays false and the outcome is still sent.
        regist(link.get(), QuoteRegistType_Simple, true, {id}, [&](MarketMessageBase *reply) {
            outcome.registered = registrationSucceeded(reply, id);
        });
        outcomes->send(std::move(outcome));
    });
}

void QuoteRegistrationJobs::deregisterQuote(QuoteTaskQueue &queue, const OrderEntryContext::Regist &regist,
                                            const std::shared_ptr<QuoteListenerLink> &link, const QString &id)
{
    queue.submit([regist, link, id] { deregister(regist, link.get(), id); });
}

void QuoteRegistrationJobs::requestSnapshot(QuoteTaskQueue &queue, const OrderEntryContext::Snapshot &snapshot,
                                            const std::shared_ptr<QuoteJobChannel> &outcomes, const QString &id)
{
    queue.submit([snapshot, outcomes, id] {
        QuoteJobOutcome outcome;
        outcome.kind = QuoteJobOutcome::Snapshot;
        outcome.instrumentId = id;
        outcome.quote = snapshot(id);
        outcomes->send(std::move(outcome));
    });
}

void QuoteRegistrationJobs::applyRegistration(const QuoteJobOutcome &outcome, QString &registeredId, bool &registered)
{
    // If A was replaced by B, a late outcome for A finds B here and returns, so it can't mark B as
    // registered or clear it.
    if (registeredId != outcome.instrumentId)
        return;
    registered = outcome.registered;
    if (!outcome.registered)
        registeredId.clear();
}
