#include "model/OrderVolumeRule.h"

#include <cmath>

namespace {

// Far above the error of a product of two doubles at order sizes, far below
// the step of any ratio a trader types.
constexpr double kRatioAllowance = 1e-9;

} // namespace

int OrderVolumeRule::ratioVolume(int volume, double ratio)
{
    return static_cast<int>(std::trunc(volume * ratio + kRatioAllowance));
}

int OrderVolumeRule::accountVolume(int volume, double ratio, bool ratioOrdering)
{
    return ratioOrdering ? ratioVolume(volume, ratio) : volume;
}

bool OrderVolumeRule::exceedsMaximum(int volume, int maxLimitOrderVolume)
{
    return maxLimitOrderVolume > 0 && volume > maxLimitOrderVolume;
}
