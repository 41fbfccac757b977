#pragma once

#include <QDateTime>

namespace QuoteDisplay {
class QdTimeScale;
}

// Where the bars of a period lie on the trading-session time scale. A bar
// holds `period` trading minutes counted from the start of its trading day
// (its first session's begin, the night session the evening before): so a
// five-minute bar opens at :00/:05/... when the sessions do, a bar may run
// over a break (a 30-minute bar 10:00-10:45 over 10:15-10:30), as the
// server's own minute bars do, and the last bar of a day ends with the day.
// A day bar is the whole trading day; a week bar (10080) holds the trading
// days of one calendar week (Monday to Sunday, by trading day, so the night
// session of a Monday opened on the Friday before belongs to Monday's week):
// it opens at the begin of the week's first trading day the sessions know
// and ends with the last one they know, so it grows as days are added.
// GUI thread only: the lookups move the time scale's caches.
class QdBarGrid
{
public:
    struct Span
    {
        QDateTime start;
        QDateTime end;
        int tradingDay = 0;
        bool isValid() const { return start.isValid() && end.isValid() && start < end; }
    };

    // The bar of the period that holds time: at a session's end the bar that
    // ends there. Invalid when time lies outside the trading sessions.
    static Span barAt(QuoteDisplay::QdTimeScale &timeScale, const QDateTime &time, int period);
    // A time on a boundary between two sessions written as the begin of the
    // later one (15:00 before a session at 21:00 becomes 21:00), so that a
    // bar that starts there is stamped with its own session.
    static QDateTime sessionTime(QuoteDisplay::QdTimeScale &timeScale, const QDateTime &time);
    // The Monday of the calendar week of a trading day yyyymmdd; two trading
    // days lie in one week bar when their Mondays are equal.
    static QDate weekOf(int tradingDay);

private:
    static Span weekAt(QuoteDisplay::QdTimeScale &timeScale, int tradingDay);
};
