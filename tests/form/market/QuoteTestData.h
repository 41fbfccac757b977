/*
 * Builds instruments and quotes with fixed, predictable values, so that tests can check ids and
 * cells without a market connection.
 */
#pragma once

#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QList>
#include <QString>

// Instruments and quotes of the quote view tests.
inline InstrumentModel quoteTestInstrument(const QString &id, const QString &productID = QStringLiteral("rb"),
                                           const QString &exchange = QStringLiteral("SHFE"))
{
    InstrumentModel instrument;
    instrument.instrumentID = id;
    instrument.productID = productID;
    instrument.exchange = exchange;
    instrument.instrumentName = QStringLiteral("螺纹") + id;
    instrument.expireDate = QStringLiteral("20270115");
    return instrument;
}

// ids i0000 .. i<count-1>, in id order.
inline QList<InstrumentModel> quoteTestInstruments(int count)
{
    QList<InstrumentModel> list;
    // The number is padded to four digits so that text order equals number order: i0002 sorts
    // before i0010. This holds for counts up to 10000.
    for (int i = 0; i < count; ++i)
        list.append(quoteTestInstrument(QStringLiteral("i%1").arg(i, 4, 10, QLatin1Char('0'))));
    return list;
}

// The other prices follow from the last one: 3600 gives bid 3599, ask 3601, high 3610 and low
// 3590, while the open equals the pre-settlement price. Open interest is 2000 above its previous
// value.
inline InstrumentQuoteModel quoteTestQuote(const QString &id, float last, float preSettlement = 3500.0f)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = id;
    quote.lastPrice = last;
    quote.preSettlementPrice = preSettlement;
    quote.bidPrice1 = last - 1;
    quote.askPrice1 = last + 1;
    quote.bidVolume1 = 12;
    quote.askVolume1 = 7;
    quote.openPrice = preSettlement;
    quote.highestPrice = last + 10;
    quote.lowestPrice = last - 10;
    quote.volume = 123456;
    quote.turnover = 4.3e9;
    quote.openInterest = 200000;
    quote.preOpenInterest = 198000;
    return quote;
}
