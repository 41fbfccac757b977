#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"

#include <optional>

// The limit price a conditional order goes out at, from its price-rule code
// ('0' queue, '1' counter, '2' market, '3' last, '4' over price, any other
// the stored price) and the quote it fires on. Shared by the price- and
// time-conditional engines; no state, any thread.
//
// A quote price that is absent (1e8) or at or below 0 never prices an
// order: the rule then gives no price and the order is not sent. The counter
// and over prices stay within the quote's limit prices where it has them.
class CondOrderPriceRule
{
public:
    struct Order {
        int rule = '1';
        LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
        double storedPrice = 0.0;
        // Added to the counter price of a buy, taken off that of a sell.
        double counterExtra = 0.0;
        // The product's tick, for the over price.
        double overTick = 0.0;
        // Whether a close-yesterday order may be priced by the side rules
        // ('0', '1', '2', '4'); when not, it keeps its stored price.
        bool closeYesterdayPriced = true;
    };

    // The price, or none when the price the rule needs is absent.
    static std::optional<double> price(const Order &order, const InstrumentQuoteModel &quote);

    // Whether a quote price (float widened or not) is present and above 0.
    static bool isUsable(double price);

private:
    static bool sideIsPriced(const Order &order);
};
