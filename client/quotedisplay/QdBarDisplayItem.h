#pragma once

#include "quotedisplay/QdBarType.h"

#include <cstdint>
#include <limits>

namespace QuoteDisplay {

// One visible bar of a K-line graph with the overlay values computed for it.
// Values of an overlay that is switched off stay NaN.
struct QdBarDisplayItem
{
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();

    QdBarType bar;
    int32_t barIndex = 0;
    double ma[5] = {none, none, none, none, none};
    double bollMid = none;
    double bollUpper = none;
    double bollLower = none;
    double expma[2] = {none, none};
    double eneUpper = none;
    double eneLower = none;
    double eneMid = none;
};

} // namespace QuoteDisplay
