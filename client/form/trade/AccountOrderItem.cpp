/*
 * Turns an item's delay settings into a count of timer ticks.
 */
#include "form/trade/AccountOrderItem.h"

bool AccountOrderItem::isDelayed() const
{
    return delayType != Immediate && delayValue > 0;
}

int AccountOrderItem::delayTicks(int randomNumber) const
{
    if (!isDelayed())
        return 0;
    // Three seconds make 6 ticks; a random draw of 8 then gives 8 % 6 + 1 = 3.
    const int ticks = delayValue * (1000 / kDelayTickMs);
    if (delayType == RandomWithinSetTime)
        return (randomNumber < 0 ? 0 : randomNumber) % ticks + 1;
    return ticks;
}
