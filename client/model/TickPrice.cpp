#include "model/TickPrice.h"

#include "model/PriceTickRule.h"

#include <charconv>
#include <cmath>

std::optional<double> TickPrice::onTick(double price, double tick, int decimals)
{
    if (!PriceTickRule::isPrice(price))
        return std::nullopt;
    return PriceTickRule::roundToTick(price, tick, decimals);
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
