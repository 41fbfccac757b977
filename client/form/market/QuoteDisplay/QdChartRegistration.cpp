/*
 * Turns each change of instrument into a job on one queue, so a later deregistration cannot
 * overtake an earlier registration. The jobs share ownership of the registrar and the link and
 * never touch this object, which may be gone when they run.
 */
#include "form/market/QuoteDisplay/QdChartRegistration.h"

#include "form/market/QuoteRegistrar.h"
#include "form/market/QuoteTaskQueue.h"

QdChartRegistration::QdChartRegistration(std::shared_ptr<QuoteRegistrar> quoteRegistrar,
                                         QdChartListenerLink::Handlers handlers)
    : registrar(std::move(quoteRegistrar))
    , link(std::make_shared<QdChartListenerLink>(std::move(handlers)))
    , registrations(QuoteTaskQueue::create())
{
}

void QdChartRegistration::show(const QString &newId, const QString &oldId)
{
    // Local copies are captured because naming the members in the lambda would capture this.
    const std::shared_ptr<QuoteRegistrar> registrar = this->registrar;
    const std::shared_ptr<QdChartListenerLink> listener = link;
    if (!oldId.isEmpty()) {
        registInBackground([registrar, listener, newId, oldId] {
            registrar->registQuoteDual(listener.get(), QuoteRegistType_Full, {newId}, QuoteRegistType_DeregistFull,
                                       {oldId}, &QuoteRegistrar::logRegistResult);
        });
    } else {
        registInBackground([registrar, listener, newId] {
            registrar->registQuote(listener.get(), QuoteRegistType_Full, {newId}, &QuoteRegistrar::logRegistResult);
        });
    }
}

void QdChartRegistration::release(const QString &id)
{
    const std::shared_ptr<QuoteRegistrar> registrar = this->registrar;
    const std::shared_ptr<QdChartListenerLink> listener = link;
    // The registrar is given a raw pointer; the captured shared pointer keeps the link alive
    // during the call.
    registInBackground([registrar, listener, id] {
        registrar->registQuote(listener.get(), QuoteRegistType_DeregistFull, {id}, &QuoteRegistrar::logRegistResult);
    });
}

void QdChartRegistration::detach()
{
    // Jobs already queued still run, with the link as their listener.
    link->detach();
}

void QdChartRegistration::registInBackground(std::function<void()> job)
{
    registrations->submit(std::move(job));
}
