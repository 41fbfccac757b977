/*
 * Forwards quote registrations and snapshot requests to a MarketManager. Each call first asks
 * manager() for the target, so the process-wide instance is fetched at the time of the call and
 * not when the registrar is built.
 */
#include "form/market/MarketQuoteRegistrar.h"

#include "manager/market/MarketManager.h"

MarketQuoteRegistrar::MarketQuoteRegistrar(MarketManager *manager)
    : fixedManager(manager)
{
}

MarketManager *MarketQuoteRegistrar::manager() const
{
    return fixedManager ? fixedManager : MarketManager::instance();
}

bool MarketQuoteRegistrar::registQuote(IQuoteDataListener *listener, QuoteRegistType type, const QStringList &ids,
                                       const Callback &callback)
{
    // The third argument is fixed to false here, while registQuoteDual passes true; callers of
    // this interface cannot choose it.
    return manager()->registQuote(listener, type, false, ids, callback);
}

bool MarketQuoteRegistrar::registQuoteDual(IQuoteDataListener *listener, QuoteRegistType addType,
                                           const QStringList &addIds, QuoteRegistType removeType,
                                           const QStringList &removeIds, const Callback &callback)
{
    return manager()->registQuoteDual(listener, addType, true, addIds, removeType, removeIds, callback);
}

void MarketQuoteRegistrar::notifyQuoteSnapshot(const QStringList &ids)
{
    manager()->notifyQuoteSnapshot(ids);
}
