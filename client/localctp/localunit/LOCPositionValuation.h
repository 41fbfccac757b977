#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Values an account's positions at market prices and derives its funds from
// them; keeps the last prices of the instruments a trading unit registered.
//
// Money is computed in double precision throughout: single precision loses
// whole currency units on large accounts. The absent price of the quote
// records (1e8) is never a price: it neither enters the cache nor values a
// position. A product whose trade status has not been pushed yet counts as
// trading, so its positions are valued at the last price, not at a
// settlement price of a market that may well be open.
//
// Threads: not synchronised. The trading unit calls every operation under
// its books lock, from its own thread and from the thread owning it.
class LOCPositionValuation
{
public:
    // Bounds of a usable price, both excluded.
    static constexpr double minPrice = 0.0001;
    static constexpr double maxPrice = 100000000.0;
    static bool isValidPrice(double price);

    // Futures valuation: last price, mark-to-market profit and profit
    // against the open cost of every position of that instrument. True when
    // at least one position was valued.
    static bool updateInstrumentPrice(QList<LOCInvestorPositionModel> &positions, const QString &instrumentId,
                                      double price);
    // Option valuation: the profits and the market value; the last price
    // stays.
    static bool updateOptionInstrumentPrice(QList<LOCInvestorPositionModel> &positions,
                                            const QString &instrumentId, double price);
    // Floating profit, option market value, dynamic equity, risk ratio and
    // available funds from the positions. algorithm is the broker's code
    // ('1' the whole floating profit counts towards the available funds, '2'
    // only a loss, '3' only a gain, any other none).
    static void recalculateTradingAccount(LOCTradingAccountModel &account,
                                          const QList<LOCInvestorPositionModel> &positions,
                                          const QList<LOCInstrumentExchangeRate> &rates, int algorithm);
    // The rate of the first entry of that key; 1.0 without one.
    static double getInstrumentExchangeRate(const QList<LOCInstrumentExchangeRate> &rates,
                                            const QString &instrumentKey);
    // Whether the instrument's product has a pushed trade status that is not
    // trading (the settlement price then values its positions).
    static bool isMarketClosed(const QString &instrumentId);
    // The price a quote values its instrument at: the settlement price when
    // the market is closed and the quote holds one, else the last price.
    static double valuationPrice(const QString &instrumentId, double lastPrice, double settlementPrice);

    // Takes a quote of a registered instrument into the cache. True when it
    // changed a cached price (or is the first one), with the price to value
    // at in price and whether it was taken as an option quote in option.
    bool takeQuote(const InstrumentQuoteModel &quote, const QStringList &registrations, double *price,
                   bool *option);

    struct CachedQuote
    {
        double lastPrice = InstrumentQuoteModel::absentPrice;
        double settlementPrice = InstrumentQuoteModel::absentPrice;
    };
    QMap<QString, CachedQuote> quoteCache;
};
