#include "localCondOrder/PriceTickRule.h"

#include <cmath>

double PriceTickRule::roundToTick(double price, double tick)
{
    if (!(tick > 0.0))
        return price;
    return static_cast<double>(std::llround(price / tick)) * tick;
}

bool PriceTickRule::isTickMultiple(double price, double tick, int decimals)
{
    if (!(tick > 0.0))
        return false;
    const double scale = std::pow(10.0, decimals < 0 ? 0 : decimals);
    const long long scaledTick = std::llround(tick * scale);
    if (scaledTick <= 0)
        return false;
    return std::llround(price * scale) % scaledTick == 0;
}
