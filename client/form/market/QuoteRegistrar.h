#pragma once

#include "manager/market/IQuoteDataListener.h"
#include "manager/market/QuoteRegistType.h"

#include <QStringList>

#include <functional>

class MarketMessageBase;

// The registration operations of the market-data manager that the quote
// views use; tests stand in a recording one. registQuote and registQuoteDual
// block on the servers' replies and run on pool threads;
// notifyQuoteSnapshot does not block and runs on the calling thread.
class QuoteRegistrar
{
public:
    using Callback = std::function<void(MarketMessageBase *)>;

    virtual ~QuoteRegistrar() = default;

    virtual bool registQuote(IQuoteDataListener *listener, QuoteRegistType type, const QStringList &ids,
                             const Callback &callback) = 0;
    virtual bool registQuoteDual(IQuoteDataListener *listener, QuoteRegistType addType, const QStringList &addIds,
                                 QuoteRegistType removeType, const QStringList &removeIds,
                                 const Callback &callback) = 0;
    virtual void notifyQuoteSnapshot(const QStringList &ids) = 0;

    // Logs the outcome of a registration reply (null when none came).
    static void logRegistResult(MarketMessageBase *reply);
};
