#pragma once

#include "model/ExchangeModel.h"
#include "model/InstrumentModel.h"
#include "model/ProductModel.h"

#include <QString>

class MarketListElement;

// Builds the reference-data records of the instrument, product and exchange
// list answers, one element at a time. Every element becomes a record, in the
// answer's order: nothing is sorted, filtered or de-duplicated, and a
// malformed element yields a record of defaults rather than a failure (the
// answer decides how many elements it takes: MarketListAnswer). A tick or a
// strike price beyond what the records hold (MarketPriceRange) is logged and
// read as absent, as if its key were missing.
class MarketListReader
{
public:
    // Which keys of an instrument element a list reads.
    enum InstrumentKeys {
        // keys 1-27, ids as sent
        DomesticKeys,
        // keys 1-27 without "productClass", then "realInstrumentID";
        // productClass "888" and category 3
        ContinuousMainKeys,
        // keys 1-27, overseas ids
        OuterKeys,
        // keys 1-20, overseas ids
        OuterMainKeys,
    };

    // Decimals needed to write the tick exactly, at most 6: 0.25 gives 2, 2.5
    // gives 1, 1 gives 0, 0.01 gives 2. Prices of the instrument are shown and
    // rounded with this many decimals. A tick that is not positive gives 0.
    static quint8 decimalsOfTick(double tick);

    static InstrumentModel readInstrument(const MarketListElement &element, InstrumentKeys keys);
    static ProductModel readProduct(const MarketListElement &element, bool outer);
    static ExchangeModel readExchange(const MarketListElement &element, bool outer);

private:
    static void readTradeTime(const QString &entry, ProductModel &product);
};
