#pragma once

#include "message/market/PushValueReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

#include <string_view>

class sinalKlineData;

// One bar of a K-line push, every key read leniently and narrowed to the
// field's width by keeping the low bits.
class PushKlineBar
{
public:
    // A bar left out of a push, for its log line: its place among the
    // array's elements (from 1) and the first price beyond what a float
    // holds.
    struct Skipped
    {
        int element;
        const char *price;
    };

    static PushKlineBar fromJson(const QJsonObject &bar);
    // The bars of a push's "klines" object: only the array under its first key
    // (in Qt's key order: "10" before "5") is read, and only its object
    // elements become bars. A bar with a price beyond what a float holds
    // (MarketPriceRange), which the chart would draw at infinity, is logged
    // and skipped.
    static QVector<PushKlineBar> listFromKlines(const QJsonValue &klines);
    static void logSkipped(const Skipped &skipped);
    // One member of the bar's object as a pass hands it on; a key that is
    // no field is ignored.
    void read(std::string_view key, const PushValueReader::Value &value);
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

private:
    // The field of the key's place; whole for an integer field, number for
    // the others.
    void set(int field, qint64 whole, double number);
};
