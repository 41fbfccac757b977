/*
 * Keeps two records: the map of merged quotes and the set of ids whose registration task has run.
 * keepOnly changes the map at once and posts the registration, so merge and find already follow
 * the new contracts while the set lags behind. deregisterAll works from the set, not from the map.
 */
#include "localCondOrder/manager/RollOverQuoteBook.h"

#include "localCondOrder/manager/QuoteRegistReply.h"

RollOverQuoteBook::RollOverQuoteBook(IQuoteDataListener *listener, const Registrar *registrar,
                                     EngineInbox::Poster post)
    : m_listener(listener)
    , m_registrar(registrar)
    , m_post(std::move(post))
{
}

void RollOverQuoteBook::keepOnly(const QStringList &needed)
{
    QStringList removed;
    // keys() gives a separate list, so the loop can remove from the map as it goes.
    for (const QString &id : quotes.keys()) {
        if (!needed.contains(id)) {
            removed.append(id);
            quotes.remove(id);
        }
    }
    QStringList added;
    for (const QString &id : needed) {
        if (!quotes.contains(id)) {
            added.append(id);
            quotes.insert(id, InstrumentQuoteModel());
        }
    }
    m_post([this, added, removed] {
        // The set changes before the registrar's call, which may run events while it waits, so a
        // deregisterAll entered then already covers these ids.
        for (const QString &id : added)
            m_registered.insert(id);
        for (const QString &id : removed)
            m_registered.remove(id);
        (*m_registrar)(m_listener, added, removed, &QuoteRegistReply::log);
    });
}

bool RollOverQuoteBook::merge(const InstrumentQuoteModel &quote)
{
    const auto stored = quotes.find(quote.instrumentID);
    if (stored == quotes.end())
        return false;
    stored->mergeQuote(quote);
    return true;
}

const InstrumentQuoteModel *RollOverQuoteBook::find(const QString &instrumentId) const
{
    // The result points into the map, so don't hold it across a keepOnly, which may remove the
    // entry.
    const auto stored = quotes.constFind(instrumentId);
    return stored == quotes.constEnd() ? nullptr : &stored.value();
}

void RollOverQuoteBook::deregisterAll()
{
    if (!m_registered.isEmpty())
        (*m_registrar)(m_listener, {}, m_registered.values(), &QuoteRegistReply::log);
    m_registered.clear();
}
