#pragma once

#include "model/InstrumentKLineData.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// Request and answer handling shared by the day and week K-line messages of
// both markets. The keys of `klinedata` are the instruments asked for; answers
// only fill their entries and never add one.
class MarketKLineReader
{
public:
    // "instrumentList" (plain ids, or overseas {"instrumentID", "exchangeID"}
    // objects without the keys that hold no "."), "timestamp" when positive
    // (otherwise the server sends the most recent bars) and "count".
    static void writeRequest(QJsonObject &request,
                             const QMap<QString, InstrumentKLineData> &klinedata, bool outer,
                             qint64 timestamp, qint32 count);
    // Appends the bars of every "klinedata" entry to the entry of its key and
    // replaces the partial bar unless the answer's is null; each bar is read
    // with readBarOf (day and week bars by default, minute bars by their own).
    static void readAnswer(const QJsonObject &data, QMap<QString, InstrumentKLineData> &klinedata,
                           bool outer, KLineModel (*readBarOf)(const QJsonValue &) = &readBar);
    // A day or week bar; every key is optional and read through the value's
    // variant conversion (numbers rounded, numeric strings converted).
    static KLineModel readBar(const QJsonValue &bar);
    // The keys in ascending order joined with ",", for the log descriptions.
    static QString keysText(const QMap<QString, InstrumentKLineData> &klinedata);
};
