/*
 * Checks by magnitude, so the sign makes no difference; NaN fails the comparisons and infinity
 * exceeds the limit, so both are refused.
 */
#include "message/market/MarketPriceRange.h"

#include <cmath>
#include <limits>

bool MarketPriceRange::holdsPrice(double value)
{
    return std::fabs(value) <= double(std::numeric_limits<float>::max());
}

bool MarketPriceRange::holdsTick(double value)
{
    return value == 0.0
           || (holdsPrice(value) && std::fabs(value) >= double(std::numeric_limits<float>::min()));
}
