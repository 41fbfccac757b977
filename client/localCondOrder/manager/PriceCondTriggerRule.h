#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/LocalPriceCondOrderModel.h"

// When a price-conditional order fires: the quote price it compares, its
// comparison with the base price (and the moving stop), the consecutive
// quotes it must meet, and the moving stop of a stop order that follows the
// last price in whole ticks. Prices are counted in the instrument's ticks on
// the decimals the quotes' single-precision prices stand for, by the one tick
// rule (PriceTickRule): a level is met at its price, within a thousandth of
// a tick, and never a tick before, however fine the tick. Plain functions of
// the order and the quote; any thread.
class PriceCondTriggerRule
{
public:
    // Last price, best bid or best ask by condOrderPriceType (0, 1, 2), as the
    // decimal the quote's float stands for; 0 for another code.
    static double comparedPrice(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote);
    // Whether the price meets the order's comparison with its base or its
    // moving stop on the tick (the instrument's; 0 or less compares the
    // decimals alone). An unset base is no condition, an absent or
    // non-positive price meets nothing, an unknown comparison code never
    // holds.
    static bool meets(const LocalPriceCondOrderModel &order, double price, double tick);
    // Moves the moving stop of a stop order after the quote's last price
    // (tick: the instrument's price tick); true when the order changed. A
    // move of the last price beyond the watermark by n whole ticks moves the
    // stop and the watermark n ticks; the part of a tick not yet moved stays
    // between the watermark and the price, so rises of a part of a tick add
    // up. Without a tick the stop stays and the watermark follows each new
    // extreme.
    static bool moveStop(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick);
    // One quote of a working order: its moving stop moved (moved tells
    // whether), its run of quotes counted; true when the run is long enough
    // to fire. An order with an unknown comparison code is left as it was.
    static bool evaluate(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick,
                         bool *moved);
};
