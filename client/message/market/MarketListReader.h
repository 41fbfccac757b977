#pragma once

#include "model/ExchangeModel.h"
#include "model/InstrumentModel.h"
#include "model/ProductModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// Builds the reference-data records of the instrument, product and exchange
// list answers. Every element becomes a record, in the answer's order: nothing
// is sorted, filtered or de-duplicated, and a malformed element yields a record
// of defaults rather than a failure (the answer decides how many elements it
// takes: MarketAnswerReader::parseLists).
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

    static QList<InstrumentModel> readInstruments(const QJsonObject &data, const QString &arrayKey,
                                                  InstrumentKeys keys);
    static QList<ProductModel> readProducts(const QJsonObject &data, const QString &arrayKey,
                                            bool outer);
    static QList<ExchangeModel> readExchanges(const QJsonObject &data, bool outer);

private:
    static InstrumentModel readInstrument(const QJsonObject &element, InstrumentKeys keys);
    static ProductModel readProduct(const QJsonObject &element, bool outer);
    static void readTradeTime(const QString &entry, ProductModel &product);
};
