#include "model/PriceTickRule.h"

#include "model/TickPrice.h"

#include <algorithm>
#include <cmath>

namespace {

// Finer ticks than this many decimals are not written in whole units.
constexpr int kMostTickDecimals = 9;

// How far a count of ticks may lie off a whole (or half) number and still be
// taken as it: the noise of a price formed in binary (3386.2 + 0.2 is
// 3386.3999999999996, 16931.999999999998 ticks) grows with the count, a
// few units in the last place of the price; the floor is far below any
// difference a trader can type. Relative to the count, never an amount of
// money, so a tick of 1e-8 is held to its own scale as a tick of 1 is.
double countSlack(double ticks)
{
    return 1e-9 + ticks * 1e-14;
}

// A whole number of ticks, with the sign of the price, written in the tick's
// own decimals: 16932 ticks of 0.2 are 3386.4, not 3386.4000000000001.
double ticksOf(long long count, double tick)
{
    double scale = 1.0;
    for (int decimals = 0; decimals <= kMostTickDecimals; ++decimals, scale *= 10.0) {
        const double units = tick * scale;
        if (std::fabs(units - std::round(units)) <= 1e-6 * units)
            return static_cast<double>(count * std::llround(units)) / scale;
    }
    return static_cast<double>(count) * tick;
}

// Both below the bound, and the tick at least a unit of the finest
// decimals: the count stays below 1e17, the scaled price below 1e17 too.
bool countable(double price, double tick)
{
    return PriceTickRule::isPrice(price) && tick > 0.0 && tick < PriceTickRule::priceBound
           && std::fabs(price) / tick < 1e17;
}

// A quote price widened from single precision as the decimal it stands for;
// any other value as it is (a double that is no float widened is already the
// decimal it was typed or formed as).
double decimalValue(double price)
{
    const float single = static_cast<float>(price);
    return std::isfinite(price) && static_cast<double>(single) == price ? TickPrice::decimalOf(single) : price;
}

// The fewest decimals (at most kMostTickDecimals) that write the value to
// within its binary noise; -1 when none do.
int decimalsOf(double value)
{
    double scale = 1.0;
    for (int decimals = 0; decimals <= kMostTickDecimals; ++decimals, scale *= 10.0) {
        const double units = std::fabs(value) * scale;
        if (std::fabs(units - std::round(units)) <= units * 1e-14)
            return decimals;
    }
    return -1;
}

// Prices closer than this part of a tick are at each other.
constexpr double kSameFraction = 1e-3;

} // namespace

bool PriceTickRule::isPrice(double value)
{
    return std::isfinite(value) && std::fabs(value) < priceBound;
}

double PriceTickRule::exactTick(double tick, int decimals)
{
    if (!(tick > 0.0) || !(tick < priceBound))
        return tick;
    if (decimals >= 0 && decimals <= kMostTickDecimals) {
        const double scale = std::pow(10.0, decimals);
        const double written = std::round(tick * scale) / scale;
        if (written > 0.0 && std::fabs(written - tick) <= 1e-6 * tick)
            return written;
    }
    const float single = static_cast<float>(tick);
    return static_cast<double>(single) == tick ? TickPrice::decimalOf(single) : tick;
}

double PriceTickRule::roundToTick(double price, double tick, int decimals)
{
    tick = exactTick(tick, decimals);
    if (!countable(price, tick))
        return price;
    const double ticks = std::fabs(price) / tick;
    // A decimal half that binary holds a hair below the half (3386.3 / 0.2
    // is 16931.4999...) counts as the half it reads as.
    long long count = static_cast<long long>(std::floor(ticks));
    if (ticks - static_cast<double>(count) >= 0.5 - countSlack(ticks))
        ++count;
    return ticksOf(price < 0.0 ? -count : count, tick);
}

double PriceTickRule::cutToTick(double price, double tick, int decimals)
{
    tick = exactTick(tick, decimals);
    if (!countable(price, tick))
        return price;
    const double ticks = std::fabs(price) / tick;
    // A price a hair below a tick in binary is on that tick, not cut below.
    const auto count = static_cast<long long>(std::floor(ticks + countSlack(ticks)));
    return ticksOf(price < 0.0 ? -count : count, tick);
}

bool PriceTickRule::isTickMultiple(double price, double tick, int decimals)
{
    tick = exactTick(tick, decimals);
    if (!countable(price, tick))
        return false;
    const double ticks = std::fabs(price) / tick;
    return std::fabs(ticks - std::round(ticks)) <= countSlack(ticks);
}

std::optional<long long> PriceTickRule::ticksBetween(double from, double to, double tick, int decimals)
{
    tick = exactTick(tick, decimals);
    from = decimalValue(from);
    to = decimalValue(to);
    if (!countable(from, tick) || !countable(to, tick))
        return std::nullopt;
    const double ticks = std::fabs(to - from) / tick;
    // The noise of a difference is that of the larger price, not of the
    // difference: count the slack on the price's own ticks.
    const double slack = countSlack(std::max(std::fabs(from), std::fabs(to)) / tick);
    const auto count = static_cast<long long>(std::floor(ticks + slack));
    return to < from ? -count : count;
}

std::optional<long long> PriceTickRule::ticksCovering(double distance, double tick, int decimals)
{
    tick = exactTick(tick, decimals);
    if (!(distance >= 0.0) || !countable(distance, tick))
        return std::nullopt;
    const double ticks = distance / tick;
    return static_cast<long long>(std::ceil(ticks - countSlack(ticks)));
}

double PriceTickRule::movedByTicks(double price, long long count, double tick, int decimals)
{
    tick = exactTick(tick, decimals);
    price = decimalValue(price);
    if (!countable(price, tick))
        return price;
    const int tickDecimals = decimalsOf(tick);
    const int priceDecimals = decimalsOf(price);
    if (tickDecimals < 0 || priceDecimals < 0)
        return price + ticksOf(count, tick);
    // Both in whole units of the finer decimals: the sum is exact, and the
    // double nearest its decimal.
    const double scale = std::pow(10.0, std::max(tickDecimals, priceDecimals));
    const double units = std::round(price * scale) + static_cast<double>(count) * std::round(tick * scale);
    if (!(std::fabs(units) < 9e15))
        return price + ticksOf(count, tick);
    return units / scale;
}

double PriceTickRule::sameWithin(double tick, int decimals)
{
    tick = exactTick(tick, decimals);
    return tick > 0.0 && tick < priceBound ? tick * kSameFraction : 0.0;
}

int PriceTickRule::compare(double price, double other, double tick, int decimals)
{
    price = decimalValue(price);
    other = decimalValue(other);
    const double within = sameWithin(tick, decimals);
    if (std::fabs(price - other) <= within)
        return 0;
    return price < other ? -1 : price > other ? 1 : 0;
}
