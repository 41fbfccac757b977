#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"

// The price a conditional order goes out at, by its price-rule code:
// '0' queue (own side's best), '1' counter (other side's best), '2' market
// (the limit price of the own side), '3' last, '4' counter plus one tick
// beyond, '5' and any other code the stored price.
//
// Quotes carry single-precision prices, and so does the product tick: the
// tick is added or taken in single precision and only the result is
// widened, so the price matches the quote's own grid.
//
// A quote price that is absent (1e8 and above) or not positive never prices
// an order. Pure functions; any thread.
class CondOrderPriceRule
{
public:
    enum Outcome {
        // price holds the order price.
        Priced,
        // The rule does not apply to the order's direction and offset; price
        // holds the stored price, at which the order still goes out.
        WrongSide,
        // The quote does not carry the price the rule needs; nothing to send.
        Absent,
    };

    struct Result
    {
        Outcome outcome = Absent;
        double price = 0.0;
    };

    static Result price(int rule, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                        const InstrumentQuoteModel &quote, float tick, double storedPrice);

    static bool isAbsent(float price);
    // Whether the rule takes its price from a quote.
    static bool needsQuote(int rule);
};
