#pragma once

#include "manager/market/MarketInstrumentManager.h"

#include <initializer_list>
#include <utility>

// Gives the instruments the WH tests trade their reference data: each id with
// its exchange, all with the multiple 10. Replaces the whole table.
inline void useWenHuaInstruments(std::initializer_list<std::pair<const char *, const char *>> idsAndExchanges)
{
    QList<InstrumentModel> instruments;
    for (const auto &[id, exchange] : idsAndExchanges) {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.exchange = exchange;
        instrument.volumeMultiple = 10;
        instruments.append(instrument);
    }
    MarketInstrumentManager::instance()->setInstruments(instruments);
}
