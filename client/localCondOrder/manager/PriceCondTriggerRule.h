#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/LocalPriceCondOrderModel.h"

// When a price-conditional order fires: the quote price it compares, its
// comparison with the base price (and the moving stop) within a tolerance,
// the consecutive quotes it must meet, and the moving stop of a stop order
// that follows the last price in whole ticks. Plain functions of the order
// and the quote; any thread.
class PriceCondTriggerRule
{
public:
    // Prices closer than this are equal.
    static constexpr double tolerance = 1e-4;

    // Last price, best bid or best ask by condOrderPriceType (0, 1, 2); 0
    // for another code.
    static double comparedPrice(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote);
    // Whether the price meets the order's comparison with its base or its
    // moving stop. An unset base is no condition, an absent or non-positive
    // price meets nothing, an unknown comparison code never holds.
    static bool meets(const LocalPriceCondOrderModel &order, double price);
    // Moves the moving stop of a stop order after the quote's last price
    // (tick: the instrument's price tick); true when the order changed. The
    // watermark follows every new extreme, the stop whole ticks of it.
    static bool moveStop(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick);
    // One quote of a working order: its moving stop moved (moved tells
    // whether), its run of quotes counted; true when the run is long enough
    // to fire. An order with an unknown comparison code is left as it was.
    static bool evaluate(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick,
                         bool *moved);
};
