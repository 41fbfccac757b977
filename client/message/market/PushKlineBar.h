#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

class sinalKlineData;

// One bar of a K-line push, every key read leniently and narrowed to the
// field's width by keeping the low bits.
class PushKlineBar
{
public:
    static PushKlineBar fromJson(const QJsonObject &bar);
    // The bars of a push's "klines" object: only the array under its first key
    // (keys in text order) is read, and only its object elements become bars.
    // A bar with a price beyond what a float holds (MarketPriceRange), which
    // the chart would draw at infinity, is logged and skipped.
    static QVector<PushKlineBar> listFromKlines(const QJsonValue &klines);
    // The first price of the bar beyond what a float holds, or null.
    const char *priceBeyondAFloat() const;

    // The record handed to full-quote listeners; barCount is the number of
    // bars in the same push. customValue is not passed on.
    sinalKlineData toSinalKlineData(const QString &instrumentID, qint16 barCount) const;

    qint16 kLineType = 0;
    qint16 customValue = 0;
    qint16 year = 0;
    qint16 month = 0;
    qint16 day = 0;
    qint16 hour = 0;
    qint16 minute = 0;
    qint16 second = 0;
    double high = 0.0;
    double open = 0.0;
    double low = 0.0;
    double close = 0.0;
    double settlement = 0.0;
    qint32 volume = 0;
    double turnover = 0.0;
    double oi = 0.0;
    qint32 endDate = 0;
    qint32 endTime = 0;
};
