#pragma once

// Prices against an instrument's tick, the one rule every order path uses
// to put a price on the tick and to tell whether it lies there. Ticks of 0
// or less (reference data that lacks one) round nothing and pass no check.
class PriceTickRule
{
public:
    // The price moved to the nearest whole number of ticks, halves away from
    // zero (3386.3 on a tick of 0.2 is the half it reads as, though binary
    // makes it 16931.4999... ticks, and goes to 3386.4); the price itself
    // when the tick is 0 or less. The tick count is 64-bit, so a large price
    // over a small tick cannot wrap.
    static double roundToTick(double price, double tick);

    // Whether the price is a whole number of ticks, both scaled by 10 to the
    // power of decimals and rounded to integers before the division (a price
    // such as 128.01 scales to 128009.99... in binary). False when the tick
    // is 0 or less or scales to 0.
    static bool isTickMultiple(double price, double tick, int decimals);
};
