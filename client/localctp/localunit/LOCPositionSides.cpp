/*
 * Turns fills and position records into lot totals under the same string keys, so that the two can
 * be compared side by side. A key is the position key plus a suffix for opened or closed lots. A
 * side no fill or record touched is missing from the hash, and value() reads it as 0.
 */
#include "localctp/localunit/LOCPositionSides.h"

#include "localctp/localunit/LOCFillArithmetic.h"
#include "localctp/localunit/LOCFillsCountedByLists.h"

QString LOCPositionSides::opening(const QString &position)
{
    return position + QLatin1String("|open");
}

QString LOCPositionSides::closing(const QString &position)
{
    return position + QLatin1String("|close");
}

QString LOCPositionSides::moved(const QString &instrumentId, LOCTradeDirectionType direction,
                                LOCTradeOffsetType offset)
{
    if (offset == LOCTradeOffsetType_Open)
        return opening(LOCFillsCountedByLists::positionKey(instrumentId, direction));
    // A close is booked under the position it reduces, not under the direction of the trade
    // itself.
    return closing(LOCFillsCountedByLists::positionKey(instrumentId, LOCFillArithmetic::closedDirection(direction)));
}

QHash<QString, int> LOCPositionSides::stated(const QList<LOCBookRecords::ListedPosition> &listed)
{
    QHash<QString, int> lots;
    for (const LOCBookRecords::ListedPosition &record : listed) {
        const QString position = LOCFillsCountedByLists::positionKey(record.instrumentId, record.side);
        lots[opening(position)] += record.opened;
        lots[closing(position)] += record.closed;
    }
    return lots;
}

QHash<QString, int> LOCPositionSides::filled(const QList<LOCTradeModel> &fills)
{
    QHash<QString, int> lots;
    for (const LOCTradeModel &fill : fills)
        lots[moved(fill.instrumentId, fill.direction, fill.offset)] += fill.volume;
    return lots;
}
