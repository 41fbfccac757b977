#pragma once

#include <QString>
#include <QStringList>

class LOCNewDayBook;

// What a trading unit does when its account's trading day moves, as the day
// keeper (LOCTradingDayKeeper) tells it: the one "day changed" event and
// what follows it, and the broker asked whether its day followed the
// market's.
//
// Threads: whoever holds the unit's turn, or the GUI thread as the unit
// stops.
class LOCDayChangeListener
{
public:
    virtual ~LOCDayChangeListener() = default;

    // The book rolled to the day (yyyyMMdd): instruments those held, rolled
    // the lists the roll left.
    virtual void dayChanged(const QString &tradingDay, const QStringList &instruments,
                            const LOCNewDayBook &rolled) = 0;
    // The market-data side's day (yyyyMMdd) is later than the account's.
    virtual void askBrokersDay(const QString &marketDay) = 0;
};
