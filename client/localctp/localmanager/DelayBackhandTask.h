#pragma once

#include <QString>

// A close-and-reverse request waiting in TradeOrderInsertTimer.
struct DelayBackhandTask
{
    // Decimal text of the account's id.
    QString accountId;
    // For the log texts.
    QString accountName;
    QString instrumentId;
    // Of the position to close: '0' long, otherwise short.
    int direction = 0;
    // The account's volume as the order form computed it.
    int volume = 0;
    // As DelayOrderInsertTask::delayType.
    int delayType = 0;
    // Seconds.
    int delayValue = 0;
    // Ticks left.
    int countdown = 0;
};
