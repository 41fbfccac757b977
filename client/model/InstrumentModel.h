#pragma once

#include <QMetaType>
#include <QString>

// One tradable instrument of the reference data. Overseas instruments carry
// the id and the exchange joined by "." in instrumentID and productID.
class InstrumentModel
{
public:
    // Values of `category`, set by the instrument manager.
    enum Category : qint32 {
        Futures = 0,
        Option = 1,
        Combination = 2,
        ContinuousMain = 3,
        OtherProductClass = 4,
    };

    QString instrumentID;
    QString productID;
    QString exchange;
    QString instrumentName;
    QString productClass;
    qint32 volumeMultiple = 0;
    double priceTick = 0.0;
    // Decimals needed to write the tick exactly (MarketListReader::decimalsOfTick).
    quint8 tickDecimals = 0;
    qint32 deliveryYear = 0;
    qint32 deliveryMonth = 0;
    qint32 maxMarketOrderVolume = 0;
    qint32 minMarketOrderVolume = 0;
    qint32 maxLimitOrderVolume = 0;
    qint32 minLimitOrderVolume = 0;
    QString createDate;
    QString openDate;
    QString expireDate;
    QString startDelivDate;
    QString endDelivDate;
    double longMarginRatio = 0.0;
    double shortMarginRatio = 0.0;
    double strikePrice = -1.0;
    QString optionType;
    QString underlyingInstrumentID;
    double underlyingMultiple = -1.0;
    QString underlyingProductID;
    QString combinationType;
    QString formattedInstrumentID;
    QString realInstrumentID;
    // True for instruments of the overseas market.
    bool outer = false;
    qint32 category = Futures;
};

Q_DECLARE_METATYPE(InstrumentModel)
