#pragma once

#include "manager/market/IQuoteDataListener.h"
#include "model/InstrumentQuoteModel.h"

#include <thread>

// A quote with the prices the engines read.
inline InstrumentQuoteModel simpleQuote(const char *instrument, float last, float bid, float ask)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = QString::fromLatin1(instrument);
    quote.lastPrice = last;
    quote.bidPrice1 = bid;
    quote.askPrice1 = ask;
    return quote;
}

// Hands the quote to the listener from a thread of its own, as the
// market-data manager does.
inline void pushFromMarketThread(IQuoteDataListener *listener, const InstrumentQuoteModel &quote)
{
    std::thread market([&] { listener->onSimpleQuotePushed(quote); });
    market.join();
}
