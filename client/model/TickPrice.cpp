#include "model/TickPrice.h"

#include "model/PriceTickRule.h"

#include <charconv>
#include <cmath>

namespace {

// Finer decimals than these write no tick an exchange lists.
constexpr int kMostDecimals = 9;

// The tick as the decimals write it, when they write it to within the noise
// of single precision; the tick itself otherwise.
double writtenTick(double tick, int decimals)
{
    if (!(tick > 0.0) || decimals < 0 || decimals > kMostDecimals)
        return tick;
    const double scale = std::pow(10.0, decimals);
    const double written = std::round(tick * scale) / scale;
    return written > 0.0 && std::fabs(written - tick) <= 1e-6 * tick ? written : tick;
}

} // namespace

std::optional<double> TickPrice::onTick(double price, double tick, int decimals)
{
    if (!PriceTickRule::isPrice(price))
        return std::nullopt;
    return PriceTickRule::roundToTick(price, writtenTick(tick, decimals));
}

std::optional<double> TickPrice::onTick(double price, const InstrumentModel &instrument)
{
    return onTick(price, instrument.priceTick, instrument.tickDecimals);
}

double TickPrice::decimalOf(float price)
{
    if (!std::isfinite(price))
        return price;
    // The shortest text that reads back as the same float is the decimal the
    // float was made of (a quote carries at most seven significant digits).
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, price);
    double decimal = price;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}
