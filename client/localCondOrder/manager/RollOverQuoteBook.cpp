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
    for (const QString &id : m_quotes.keys()) {
        if (!needed.contains(id)) {
            removed.append(id);
            m_quotes.remove(id);
        }
    }
    QStringList added;
    for (const QString &id : needed) {
        if (!m_quotes.contains(id)) {
            added.append(id);
            m_quotes.insert(id, InstrumentQuoteModel());
        }
    }
    m_post([this, added, removed] {
        for (const QString &id : added)
            m_registered.insert(id);
        for (const QString &id : removed)
            m_registered.remove(id);
        (*m_registrar)(m_listener, added, removed, &QuoteRegistReply::log);
    });
}

bool RollOverQuoteBook::merge(const InstrumentQuoteModel &quote)
{
    const auto stored = m_quotes.find(quote.instrumentID);
    if (stored == m_quotes.end())
        return false;
    stored->mergeQuote(quote);
    return true;
}

const InstrumentQuoteModel *RollOverQuoteBook::find(const QString &instrumentId) const
{
    const auto stored = m_quotes.constFind(instrumentId);
    return stored == m_quotes.constEnd() ? nullptr : &stored.value();
}

void RollOverQuoteBook::deregisterAll()
{
    if (!m_registered.isEmpty())
        (*m_registrar)(m_listener, {}, m_registered.values(), &QuoteRegistReply::log);
    m_registered.clear();
}
