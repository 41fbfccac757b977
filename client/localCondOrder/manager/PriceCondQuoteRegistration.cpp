/*
 * Posts each change through m_post and decides only in apply, from m_inUse and m_registered as
 * they stand when the task runs, whether the registrar is called.
 */
#include "localCondOrder/manager/PriceCondQuoteRegistration.h"

#include "message/market/MarketMessageBase.h"

#include <easylogging++.h>

PriceCondQuoteRegistration::PriceCondQuoteRegistration(IQuoteDataListener *listener, const Registrar *registrar,
                                                       std::function<bool(const QString &)> inUse,
                                                       PostedCalls::Poster post)
    : m_listener(listener)
    , m_registrar(registrar)
    , m_inUse(std::move(inUse))
    , m_post(std::move(post))
{
}

void PriceCondQuoteRegistration::update(const QString &dropInstrument, const QString &addInstrument)
{
    // The names are captured by value, as the caller's strings may be gone when the task runs;
    // this object must outlive its posted tasks.
    m_post([this, dropInstrument, addInstrument] { apply(dropInstrument, addInstrument); });
}

void PriceCondQuoteRegistration::apply(const QString &dropInstrument, const QString &addInstrument)
{
    const MarketManager::RegistCallback log = [](MarketMessageBase *message) {
        if (!message)
            LOG(ERROR) << "处理失败";
        else if (message->command == 0)
            LOG(INFO) << "无需进行任何操作";
        else if (message->command == 101 && message->result == 0)
            LOG(INFO) << "处理成功";
        else if (message->command == 101)
            LOG(ERROR) << "处理失败";
    };
    if (!dropInstrument.isEmpty()) {
        // The order of the tests matters: remove takes the name out, so it may run only once
        // m_inUse has said no. With two orders on one instrument, dropping the first leaves it
        // registered and dropping the second deregisters it.
        if (m_inUse(dropInstrument) || !m_registered.remove(dropInstrument))
            return;
        (*m_registrar)(m_listener, QuoteRegistType_DeregistSimple, true, QStringList{dropInstrument}, log);
        return;
    }
    if (!m_inUse(addInstrument))
        return;
    // Recorded before the call, during which other events may be handled, and kept whatever the
    // answer is.
    m_registered.insert(addInstrument);
    (*m_registrar)(m_listener, QuoteRegistType_Simple, true, QStringList{addInstrument}, log);
}

void PriceCondQuoteRegistration::deregisterAll()
{
    if (!*m_registrar || m_registered.isEmpty())
        return;
    const QStringList ids = m_registered.values();
    (*m_registrar)(m_listener, QuoteRegistType_DeregistSimple, false, ids, [](MarketMessageBase *) {});
}
