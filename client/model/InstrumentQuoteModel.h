#pragma once

#include <QMetaType>
#include <QString>

// The quote of one instrument as the market-data servers deliver it.
//
// Fields the server has not delivered hold sentinels: prices 1e8 (read as
// absent at or above 99999999), volumes and counts -1, turnover -1.0. The
// record is a plain value; it is written on the market-data manager's thread
// and crosses to other threads by copy.
class InstrumentQuoteModel
{
public:
    static constexpr float absentPrice = 1e8f;
    // Prices at or above this bound are absent.
    static constexpr double absentPriceBound = 99999999.0;
    static constexpr int absentVolume = -1;
    static constexpr double absentTurnover = -1.0;

    // Updates this quote from another quote of the same instrument. Returns true.
    bool mergeQuote(const InstrumentQuoteModel &other);

    QString instrumentID;
    qint32 clearFlag = 0;
    // Time of day as the number HHMMSS.
    qint32 updateTime = -1;
    // yyyyMMdd of the push; a single U+FFFF until a push delivers it.
    QString date = QString(QChar(0xFFFF));
    float openPrice = absentPrice;
    float highestPrice = absentPrice;
    float lowestPrice = absentPrice;
    // Carried and merged like the other prices; nothing reads it.
    float code6Price = absentPrice;
    float lastPrice = absentPrice;
    qint32 volume = absentVolume;
    double turnover = absentTurnover;
    qint32 openInterest = absentVolume;
    float preClosePrice = absentPrice;
    float preSettlementPrice = absentPrice;
    float settlementPrice = absentPrice;
    qint32 buyVolume = absentVolume;
    qint32 sellVolume = absentVolume;
    qint32 preOpenInterest = absentVolume;
    float upperLimitPrice = absentPrice;
    float lowerLimitPrice = absentPrice;
    float bidPrice1 = absentPrice;
    qint32 bidVolume1 = absentVolume;
    float askPrice1 = absentPrice;
    qint32 askVolume1 = absentVolume;
    float bidPrice2 = absentPrice;
    qint32 bidVolume2 = absentVolume;
    float askPrice2 = absentPrice;
    qint32 askVolume2 = absentVolume;
    float bidPrice3 = absentPrice;
    qint32 bidVolume3 = absentVolume;
    float askPrice3 = absentPrice;
    qint32 askVolume3 = absentVolume;
    float bidPrice4 = absentPrice;
    qint32 bidVolume4 = absentVolume;
    float askPrice4 = absentPrice;
    qint32 askVolume4 = absentVolume;
    float bidPrice5 = absentPrice;
    qint32 bidVolume5 = absentVolume;
    float askPrice5 = absentPrice;
    qint32 askVolume5 = absentVolume;
};

Q_DECLARE_METATYPE(InstrumentQuoteModel)
