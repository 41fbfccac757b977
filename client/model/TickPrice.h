#pragma once

#include "model/InstrumentModel.h"

#include <optional>

// The price at which an order the client forms itself leaves. Quote prices
// and product ticks are single precision, so a price formed of them and
// widened to double lies a hair off the tick grid (479.72f is
// 479.7200012207031, 3390.2f is 3390.199951171875), and the exchange refuses
// every such order. Whatever forms a price of its own (the conditional-order
// engines and the stops they fire, the roll-over, the strategies, the
// position panel's close and clear-all, close-and-reverse) passes it through
// onTick just before it leaves; the stored records keep their fields as
// they are.
//
// Plain functions of their arguments; any thread.
class TickPrice
{
public:
    // The grid price nearest the value, as the double nearest the decimal
    // that the tick's decimals write (479.72, never 479.72000000000003), by
    // PriceTickRule::roundToTick: decimals are the instrument's or
    // product's, and a tick read from single precision counts as its
    // decimal (0.2f stands for 0.2) with them or without (-1). Without a
    // tick (0 or less) the value itself. None for a value that is no price
    // (PriceTickRule::isPrice): nothing may leave at it.
    static std::optional<double> onTick(double price, double tick, int decimals = -1);
    // With the instrument's tick and decimals.
    static std::optional<double> onTick(double price, const InstrumentModel &instrument);

    // The decimal a single-precision price stands for, as the double nearest
    // it: the shortest decimal that reads back as the same float
    // (3398.60009765625 is 3398.6). Money figured from quote prices read
    // through it shows none of their noise. A value that is not finite is
    // only widened.
    static double decimalOf(float price);
};
