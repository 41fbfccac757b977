#pragma once

#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/strategyOrder.h"

#include <QString>

// The price bases and the price normalisation every strategy uses, as plain
// functions of the records. Quote prices are single precision: each is read
// as the decimal it stands for, so that the cut to whole ticks sees 3390.2,
// not the 3390.199951171875 that would lose it a tick.
//
// Threads: any.
class StrategyPricing
{
public:
    // The price base a parameter's character names: "指" 1 specified (the
    // template's price), "最" 2 last, "排" 3 queue, "对" 4 counter; 0 for
    // any other text.
    static int priceModeOf(const QString &text);
    static double counterPrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote);
    static double queuePrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote);
    // The upper limit for a buy, the lower for a sell.
    static double limitPrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote);
    // The price of the base (priceModeOf) for the order; the template's for
    // 1 and any unknown base.
    static double basePrice(int mode, const strategyOrder &order, const InstrumentQuoteModel &quote);
    // How a price base reads in a strategy's description: the template's
    // price, or the base's name.
    static QString baseText(int mode, const strategyOrder &order);
    // Cut toward zero to a whole number of ticks, then kept within the day's
    // limits (not for an overseas instrument), on the instrument's tick.
    static double normalisePrice(double price, const InstrumentModel &instrument, const InstrumentQuoteModel &quote);
    // Moved ticks toward the other side: up for a buy, down for a sell.
    static double withTicks(double price, int ticks, LOCTradeDirectionType direction, double tick);
};
