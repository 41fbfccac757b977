#pragma once

#include <QByteArray>
#include <QtGlobal>

// Records of the market-data answers as the simulator's reference data writes
// them (compact JSON), and lists of them, for the benchmarks that read them.
namespace MarketRecordTexts {

// An instrument record; "%1" numbers it.
inline const QByteArray instrumentRecord
    = R"({"instrumentID":"IO2402-C-%1","productID":"IO","exchange":"CFFEX","volumeMultiple":300,"priceTick":0.2,)"
      R"("instrumentName":"沪深300股指C3332","productClass":"2","deliveryYear":2024,"deliveryMonth":2,)"
      R"("maxMarketOrderVolume":500,"minMarketOrderVolume":1,"maxLimitOrderVolume":1000,"minLimitOrderVolume":1,)"
      R"("createDate":"20230215","openDate":"20230220","expireDate":"20240215","startDelivDate":"20240216",)"
      R"("endDelivDate":"20240220","longMarginRatio":0.12,"shortMarginRatio":0.12,"strikePrice":3332.0,)"
      R"("optionType":"1","underlyingInstrumentID":"IF2402","underlyingMultiple":1.0,"underlyingProductID":"IF",)"
      R"("combinationType":"","formattedInstrumentID":"IO2402-C-%1"})";

// `count` copies of the record, each with its number, joined by commas.
inline QByteArray records(const QByteArray &record, int count)
{
    QByteArray out;
    out.reserve(count * (record.size() + 8));
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            out += ',';
        out += QByteArray(record).replace("%1", QByteArray::number(n));
    }
    return out;
}

// As many records as fit in `bytes`: each number takes at most 5 digits
// for its "%1" twice, and a comma.
inline int recordsIn(const QByteArray &record, qint64 bytes)
{
    return int(bytes / (record.size() + 7));
}

} // namespace MarketRecordTexts
