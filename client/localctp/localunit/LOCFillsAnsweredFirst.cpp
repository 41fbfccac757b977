/*
 * Keeps, per position side, the lots a position answer included before their fills arrived, and
 * uses them up as those fills come. take sets the lots from the answer, the received fills and the
 * orders; counted then spends them, so it must be asked just once per new fill.
 */
#include "localctp/localunit/LOCFillsAnsweredFirst.h"

#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "localctp/localunit/LOCPositionSides.h"

#include <algorithm>

void LOCFillsAnsweredFirst::take(const QList<LOCInvestorPositionModel> &answered,
                                 const QList<LOCBookRecords::ListedPosition> &listed,
                                 const QList<LOCTradeModel> &fills, const QList<LOCOrderModel> &orders)
{
    const QHash<QString, int> stated = LOCPositionSides::stated(listed);
    const QHash<QString, int> received = LOCPositionSides::filled(fills);
    const QHash<QString, int> unreturned = tradedUnfilled(orders);
    for (const LOCInvestorPositionModel &position : answered) {
        const QString named = LOCFillsCountedByLists::positionKey(position.instrumentId, position.direction);
        for (const QString &side : {LOCPositionSides::opening(named), LOCPositionSides::closing(named)}) {
            // If the answer states 5 opened, 3 were received and orders lack fills for 4, min(2,
            // 4) = 2 lots are ahead.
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
    const auto ahead = lotsAhead.find(LOCPositionSides::moved(fill.instrumentId, fill.direction, fill.offset));
    if (ahead == lotsAhead.end())
        return false;
    // A fill is counted whole or not at all: with 2 lots ahead, a fill of 3 drops the side, so
    // later fills are not matched either.
    if (fill.volume > ahead.value()) {
        lotsAhead.erase(ahead);
        return false;
    }
    ahead.value() -= fill.volume;
    if (ahead.value() == 0)
        lotsAhead.erase(ahead);
    return true;
}

int LOCFillsAnsweredFirst::tradedUnfilled(const LOCOrderModel &order)
{
    // With volume 10, 7 not filled and 5 traded, 5 - 3 = 2 lots await fills.
    return std::max(0, order.volumeTraded - (order.volume - order.volumeNotFilled));
}

QHash<QString, int> LOCFillsAnsweredFirst::tradedUnfilled(const QList<LOCOrderModel> &orders)
{
    QHash<QString, int> lots;
    for (const LOCOrderModel &order : orders) {
        if (const int unfilled = tradedUnfilled(order))
            lots[LOCPositionSides::moved(order.instrumentId, order.direction, order.offset)] += unfilled;
    }
    return lots;
}
