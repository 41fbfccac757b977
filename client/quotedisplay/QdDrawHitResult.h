#pragma once

#include <cstdint>
#include <limits>

namespace QuoteDisplay {

// What a point on the chart hits of one drawing.
struct QdDrawHitResult
{
    // The drawing's index, -1 when nothing was hit.
    int32_t index = -1;
    // 0 nothing, 1 anchor 1, 2 anchor 2, 3 the figure's body.
    int32_t part = 0;
    // Pixels from the point to the part hit.
    double distance = std::numeric_limits<double>::max();
};

} // namespace QuoteDisplay
