/*
 * Short builders for exchange times, bars and sessions; bj() makes the times that the other two
 * take as their bounds.
 */
#pragma once

#include "quotedisplay/QdBarType.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdTimeSegment.h"

#include <QDateTime>

// Exchange (Beijing) wall-clock times and one-line bars and sessions for the
// chart tests.
inline QDateTime bj(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QuoteDisplay::QdExchangeTime::dateTime(QDate(year, month, day), QTime(hour, minute, second));
}

inline QuoteDisplay::QdBarType chartBar(const QDateTime &start, const QDateTime &end, double close = 0.0)
{
    QuoteDisplay::QdBarType bar;
    bar.startTime = start;
    bar.endTime = end;
    // One price fills all four fields, so the bar is flat; volume and open interest keep their
    // defaults.
    bar.open = bar.high = bar.low = bar.close = close;
    return bar;
}

inline QuoteDisplay::QdTimeSegment chartSession(const QDateTime &begin, const QDateTime &end, int tradingDay)
{
    return {begin, end, tradingDay};
}
