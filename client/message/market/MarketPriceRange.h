#pragma once

// What the market records can hold of a price or a tick read from a server.
// Prices are kept as single-precision floats (the quote's fields, a
// product's tick, the bars and points of the charts): a number beyond a
// float's range would become infinite there, and every comparison with it,
// every step counted from it, would be wrong. A tick divides prices and
// counts their steps: one too small for a float's normal range (a denormal,
// 4.9e-324 say) gives steps without end. Such a value is refused where it is
// read, with the field named in the log; each reader says whether the frame
// or record is refused or the field counts as absent.
class MarketPriceRange
{
public:
    // A finite number within a float's range, either sign.
    static bool holdsPrice(double value);
    // 0 (no tick) or a number whose magnitude lies within a float's normal
    // range.
    static bool holdsTick(double value);
};
