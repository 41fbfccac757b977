#pragma once

#include "localStrategy/LocalStrategyManager.h"

// The strategy manager at the simulated broker front: the trader data and
// trade engine given, every instrument known with tick 1 and orders of up to
// 100 lots, every product trading, quotes handed in by the test.
inline LocalStrategyManager::Services strategyBrokerServices(TraderDataManager *traderData,
                                                             LOCTradeProcessManager *engine)
{
    LocalStrategyManager::Services services;
    services.traderData = traderData;
    services.engine = engine;
    services.findInstrument = [](const QString &id) -> std::optional<InstrumentModel> {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.priceTick = 1;
        instrument.maxLimitOrderVolume = 100;
        return instrument;
    };
    services.findProduct = [](const InstrumentModel &) -> std::optional<ProductModel> {
        ProductModel product;
        product.productID = QStringLiteral("rb");
        product.tradeStatus = 2;
        return product;
    };
    services.registerQuotes = [](IQuoteDataListener *, const QStringList &, const QStringList &,
                                 const QStringList &) {};
    return services;
}

// A quote of the instrument, as the market-data manager hands it over (with
// the day's volume traded so far).
inline void handQuote(LocalStrategyManager &strategies, const QString &instrumentId, float bid, float ask,
                      int volume = InstrumentQuoteModel::absentVolume)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = instrumentId;
    quote.askPrice1 = ask;
    quote.bidPrice1 = bid;
    quote.lastPrice = (bid + ask) / 2;
    quote.volume = volume;
    strategies.onSimpleQuotePushed(quote);
}
