#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One continuous trading period of one trading day, in local time to the
// minute. A night segment starts on the calendar day before its trading day.
class TradingDaySegment
{
public:
    // A segment object ("segmentStartDate" yyyyMMdd, "segmentStartTime" HHmm,
    // "segmentEndDate", "segmentEndTime") of the given trading day. Numbers are
    // read leniently; a date that does not parse gives an invalid date-time and
    // a time past 23:59 midnight at the start of its date.
    static TradingDaySegment fromAnswer(const QJsonObject &segment, qint32 tradingDay);
    // Appends the segments of every day object ({"tradingDay", "segmentList"})
    // in answer order.
    static void appendDays(const QJsonArray &days, QList<TradingDaySegment> &segments);

    qint32 tradingDay = 0;
    QDateTime startDateTime;
    QDateTime endDateTime;
    // Date digits followed by the time with at least four digits (202401042100).
    QString startText;
    QString endText;
};
