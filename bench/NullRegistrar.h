#pragma once

#include "form/market/QuoteRegistrar.h"

// Accepts every registration at once and stores nothing: the views measured
// only need their lists.
class NullRegistrar : public QuoteRegistrar
{
public:
    bool registQuote(IQuoteDataListener *, QuoteRegistType, const QStringList &, const Callback &) override
    {
        return true;
    }
    bool registQuoteDual(IQuoteDataListener *, QuoteRegistType, const QStringList &, QuoteRegistType,
                         const QStringList &, const Callback &) override
    {
        return true;
    }
    void notifyQuoteSnapshot(const QStringList &) override {}
};
