#pragma once

#include <optional>

// Prices against an instrument's tick, the one rule every order path uses
// to put a price on the tick and to tell whether it lies there: typed
// prices, the ladder's rows, the prices the engines and strategies form and
// the prices that leave. Ticks of 0 or less (reference data that lacks one)
// round nothing and pass no check.
//
// A product's tick is single precision (0.2f is 0.2000000030): counted in
// such a tick, 3386.3 is 16931.4999 ticks and would round down. Every
// function here first takes the tick as the decimal it stands for
// (exactTick), so a tick handed over as a float widened counts as its
// decimal, with or without the decimals.
//
// Every count is in ticks, and a count a hair off a whole (or half) number
// of ticks is taken as that number: the slack grows with the count (the
// noise of a price formed in binary, a few units in its last place), never
// a fixed amount of money, so a tick of 1e-8 is held to its own scale as a
// tick of 1 is and no price on the tick moves.
//
// A number whose size reaches priceBound is no price (quotes mark an absent
// price with 1e8, and no exchange lists anything near): the rule neither
// rounds nor passes it, and isPrice tells the caller to refuse it as typed.
// Below the bound every tick count and scaled price fits a 64-bit integer
// many times over, so nothing the rule computes can wrap.
class PriceTickRule
{
public:
    static constexpr double priceBound = 1e8;

    // Whether the number can be a price: finite and of a size below
    // priceBound (negative spreads of combinations included).
    static bool isPrice(double value);

    // The tick as the decimal it stands for: written in decimals when they
    // write it to within a float's noise (0.2000000030 in 1 is 0.2); without
    // such decimals (-1, or decimals that do not write it), a tick that is a
    // float widened as the shortest decimal that reads back as that float;
    // any other tick as it is.
    static double exactTick(double tick, int decimals = -1);

    // The price moved to the nearest whole number of ticks, halves away from
    // zero (3386.3 on a tick of 0.2 is the half it reads as, though binary
    // makes it 16931.4999... ticks, and goes to 3386.4), written in the
    // tick's own decimals; the value itself when the tick is 0 or less, not
    // below priceBound, or when the value is no price.
    static double roundToTick(double price, double tick, int decimals = -1);
    // The same, cut toward zero to a whole number of ticks (what a strategy
    // does with a price it forms); a price on the tick stays, and one a hair
    // below a tick in binary (3386.2 + 0.2) counts as that tick.
    static double cutToTick(double price, double tick, int decimals = -1);

    // Whether the price is a whole number of ticks (128.01 on 0.005 is,
    // though binary makes it 25601.999... ticks); decimals only tell the
    // tick's own (exactTick). False when the tick is 0 or less, and for a
    // value that is no price.
    static bool isTickMultiple(double price, double tick, int decimals);

    // The functions below count prices as the decimals they stand for: a
    // price that is a single-precision quote widened (3386.4f is
    // 3386.39990234375) counts as its decimal (TickPrice::decimalOf), any
    // other as it is.

    // The whole ticks from one price to another, cut toward zero (a rise of
    // 2.9 ticks is 2, a fall of 2.9 ticks -2); a count a hair short of a
    // whole number by binary noise is that number. None when the tick is 0
    // or less or either value is no price.
    static std::optional<long long> ticksBetween(double from, double to, double tick, int decimals = -1);
    // The whole ticks a distance covers, a part of a tick counting as a whole
    // one (50.1 ticks are 51), but for a hair above a whole number by binary
    // noise (1.1 / 0.1 is 11 ticks). None when the tick is 0 or less, or
    // the distance is negative or no price.
    static std::optional<long long> ticksCovering(double distance, double tick, int decimals = -1);
    // The price moved by a number of ticks, written in the decimals of the
    // price and the tick (3386.2 up one tick of 0.2 is 3386.4, never
    // 3386.3999999999996): a price off the tick stays as far off it. The
    // price itself when the tick is 0 or less or the price is no price; a
    // price of more decimals than a tick has is moved as binary adds.
    static double movedByTicks(double price, long long count, double tick, int decimals = -1);
    // -1, 0 or 1 as the price lies below, at or above the other: prices
    // closer than a thousandth of a tick are at each other, so a price typed
    // or formed a hair off the tick meets its level, and none meets it a
    // tick early however fine the tick. Without a tick (0 or less) only
    // equal decimals are at each other. Values that are no price compare as
    // they are.
    static int compare(double price, double other, double tick, int decimals = -1);
    // How far apart prices may lie and still be at each other (compare):
    // a thousandth of the tick, 0 without one.
    static double sameWithin(double tick, int decimals = -1);
};
