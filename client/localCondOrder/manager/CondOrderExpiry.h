#pragma once

#include <QString>

class MarketInstrumentManager;

// Whether a price or time order is over (CondOrderDays): its instrument
// expired by the market's day, or missing from reference data that holds
// instruments (a table not loaded yet judges nothing: it must not expire
// every stored order), or a day order of an earlier day than its
// account's. Plain function over the reference data's locked getters; any
// thread.
class CondOrderExpiry
{
public:
    struct Order
    {
        QString instrumentId;
        int validType = 0;
        int tradingDay = 0;

        // A price or time order (LocalPriceCondOrderModel,
        // LocalTimeCondOrderModel).
        template <class Record>
        static Order of(const Record &record)
        {
            return {record.instrumentId, record.validType, record.tradingDay};
        }
    };

    // accountDay: the day the order's account is judged by
    // (CondOrderDays::accountDay). *instrumentMissing: over because the
    // reference data lacks its instrument.
    static bool over(const MarketInstrumentManager &instruments, const Order &order, int marketDay, int accountDay,
                     bool *instrumentMissing);
};
