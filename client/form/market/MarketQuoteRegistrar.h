/*
 * Adapts the QuoteRegistrar interface to a MarketManager that is picked again at each call.
 */
#pragma once

#include "form/market/QuoteRegistrar.h"

class MarketManager;

// The registrar of the client: the process-wide market-data manager, or the
// one a test builds.
class MarketQuoteRegistrar : public QuoteRegistrar
{
public:
    explicit MarketQuoteRegistrar(MarketManager *manager = nullptr);

    bool registQuote(IQuoteDataListener *listener, QuoteRegistType type, const QStringList &ids,
                     const Callback &callback) override;
    bool registQuoteDual(IQuoteDataListener *listener, QuoteRegistType addType, const QStringList &addIds,
                         QuoteRegistType removeType, const QStringList &removeIds,
                         const Callback &callback) override;
    void notifyQuoteSnapshot(const QStringList &ids) override;

private:
    MarketManager *manager() const;

    // Not owned: nothing here deletes it, so a manager passed in must outlive the registrar. Null
    // selects the shared instance.
    MarketManager *const fixedManager;
};
