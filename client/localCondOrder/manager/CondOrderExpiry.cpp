/*
 * Judges whether an order is over by looking up its instrument first and comparing days only when
 * it is found.
 */
#include "localCondOrder/manager/CondOrderExpiry.h"

#include "localCondOrder/manager/CondOrderDays.h"
#include "manager/market/MarketInstrumentManager.h"

bool CondOrderExpiry::over(const MarketInstrumentManager &instruments, const Order &order, int marketDay,
                           int accountDay, bool *instrumentMissing)
{
    bool found = false;
    const InstrumentModel instrument = instruments.getInstrument(order.instrumentId, &found);
    *instrumentMissing = false;
    if (!found) {
        if (instruments.instruments().isEmpty())
            return false;
        *instrumentMissing = true;
        return true;
    }
    // Each test takes its own day: the market's for the instrument, the account's for the order.
    // Swapping them would compile unnoticed, as both are ints.
    return CondOrderDays::instrumentExpired(instrument.expireDate, marketDay)
        || CondOrderDays::dayOrderOver(order.validType, order.tradingDay, accountDay);
}
