/*
 * Flattens the day objects of an answer into one list of segments, each carrying the trading day
 * of the object it came from. Both ends of a segment are built twice from the same numbers, as
 * date-times and as digit texts, so the texts are filled even when a date does not parse.
 */
#include "message/market/TradingDaySegment.h"

#include "message/market/HttpCommUtil.h"

#include <QVariant>

namespace {

int variantInt(const QJsonObject &object, const char *key)
{
    // Going through QVariant also accepts a number sent as text; a missing key gives 0.
    return object.value(QLatin1String(key)).toVariant().toInt();
}

QString timeText(int time)
{
    // Padding makes the fixed split into hours and minutes work: 930 becomes "0930", then 9 and
    // 30.
    return QString::number(time).rightJustified(4, QLatin1Char('0'));
}

QDateTime dateTimeOf(int date, int time)
{
    const QDate day = HttpCommUtil::parseCompactDate(QString::number(date));
    if (!day.isValid())
        return QDateTime();
    const QString text = timeText(time);
    const QTime clock(text.mid(0, 2).toInt(), text.mid(2, 2).toInt());
    return QDateTime(day, clock.isValid() ? clock : QTime(0, 0), Qt::LocalTime);
}

} // namespace

TradingDaySegment TradingDaySegment::fromAnswer(const QJsonObject &segment, qint32 tradingDay)
{
    const int startDate = variantInt(segment, "segmentStartDate");
    const int startTime = variantInt(segment, "segmentStartTime");
    const int endDate = variantInt(segment, "segmentEndDate");
    const int endTime = variantInt(segment, "segmentEndTime");

    TradingDaySegment result;
    result.tradingDay = tradingDay;
    result.startDateTime = dateTimeOf(startDate, startTime);
    result.endDateTime = dateTimeOf(endDate, endTime);
    result.startText = QString::number(startDate) + timeText(startTime);
    result.endText = QString::number(endDate) + timeText(endTime);
    return result;
}

void TradingDaySegment::appendDays(const QJsonArray &days, QList<TradingDaySegment> &segments)
{
    for (const QJsonValue &value : days) {
        const QJsonObject day = value.toObject();
        const int tradingDay = variantInt(day, "tradingDay");
        // A missing or mistyped list reads as an empty array, so that day adds no segment.
        const QJsonArray list = day.value(QLatin1String("segmentList")).toArray();
        for (const QJsonValue &segment : list)
            segments.append(fromAnswer(segment.toObject(), tradingDay));
    }
}
