#include "localctp/localunit/LOCFillsAnsweredFirst.h"

#include "localctp/localunit/LOCFillArithmetic.h"
#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "model/LOCTradeOffsetType.h"

#include <algorithm>

namespace {

const QLatin1String kOpening("|open");
const QLatin1String kClosing("|close");

// The side of a position an order or a fill of that direction and offset
// moves, and whether it opens or closes it.
QString sideMoved(const QString &instrumentId, LOCTradeDirectionType direction, LOCTradeOffsetType offset)
{
    if (offset == LOCTradeOffsetType_Open)
        return LOCFillsCountedByLists::positionKey(instrumentId, direction) + kOpening;
    return LOCFillsCountedByLists::positionKey(instrumentId, LOCFillArithmetic::closedDirection(direction)) + kClosing;
}

} // namespace

void LOCFillsAnsweredFirst::take(const QList<LOCInvestorPositionModel> &answered,
                                 const QList<LOCBookRecords::ListedPosition> &listed,
                                 const QList<LOCTradeModel> &fills, const QList<LOCOrderModel> &orders)
{
    QHash<QString, int> stated;
    for (const LOCBookRecords::ListedPosition &record : listed) {
        const QString position = LOCFillsCountedByLists::positionKey(record.instrumentId, record.side);
        stated[position + kOpening] += record.opened;
        stated[position + kClosing] += record.closed;
    }
    QHash<QString, int> received;
    for (const LOCTradeModel &fill : fills)
        received[sideMoved(fill.instrumentId, fill.direction, fill.offset)] += fill.volume;
    // What an order's returns say it traded beyond the fills it counted.
    QHash<QString, int> unreturned;
    for (const LOCOrderModel &order : orders) {
        const int lots = order.volumeTraded - (order.volume - order.volumeNotFilled);
        if (lots > 0)
            unreturned[sideMoved(order.instrumentId, order.direction, order.offset)] += lots;
    }
    for (const LOCInvestorPositionModel &position : answered) {
        const QString named = LOCFillsCountedByLists::positionKey(position.instrumentId, position.direction);
        for (const QString &side : {named + kOpening, named + kClosing}) {
            const int lots = std::min(stated.value(side) - received.value(side), unreturned.value(side));
            if (lots > 0)
                lotsAhead.insert(side, lots);
            else
                lotsAhead.remove(side);
        }
    }
}

bool LOCFillsAnsweredFirst::counted(const LOCTradeModel &fill)
{
    const auto ahead = lotsAhead.find(sideMoved(fill.instrumentId, fill.direction, fill.offset));
    if (ahead == lotsAhead.end())
        return false;
    if (fill.volume > ahead.value()) {
        lotsAhead.erase(ahead);
        return false;
    }
    ahead.value() -= fill.volume;
    if (ahead.value() == 0)
        lotsAhead.erase(ahead);
    return true;
}
