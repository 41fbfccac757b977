#pragma once

#include "model/LOCTradeDirectionType.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

// Which fills of the login's trade list the login's other lists count
// already, decided from the lists themselves: a fill counted there must not
// move that book again, whenever its return comes (a broker streaming the
// day late sends returns older than the lists). A list answered before a
// fill does not count it, one answered after it does, and each list tells
// how far it got in its own terms: the order list by each order's traded
// volume (its fills in the order they were made), the position list by the
// volume each instrument's side opened and closed that day. Pure functions;
// any thread.
class LOCFillsCountedByLists
{
public:
    // One fill of the trade list, in the order fills were made.
    struct Fill
    {
        // The fill's identity (AccountLedger::fillIdentity).
        QString key;
        // Its order (exchangeOrderId).
        QString order;
        // The position it moves (positionKey) and whether it opens it.
        QString position;
        bool opens = true;
        int volume = 0;
        double price = 0.0;
    };

    // The fills an order list counts: tradedByOrder gives each order's
    // traded volume as the list holds it.
    static QSet<QString> countedByOrders(const QList<Fill> &fills, const QHash<QString, int> &tradedByOrder);
    // Each listed order's traded average price (by exchangeOrderId): the
    // volume-weighted average of the fills the order list counts
    // (countedByOrders) where they make up the order's whole traded volume
    // there. An order some of whose fills the trade list lacks gets none:
    // part of its fills is not its price.
    static QHash<QString, double> tradedAveragePrices(const QList<Fill> &fills, const QSet<QString> &counted,
                                                      const QHash<QString, int> &tradedByOrder);
    // The fills a position list counts: openedClosed gives each position's
    // opened and closed volume of the day as the list holds it.
    static QSet<QString> countedByPositions(const QList<Fill> &fills,
                                            const QHash<QString, QPair<int, int>> &openedClosed);

    // An exchange's order id names an order only within its exchange: SHFE
    // and DCE may give two orders of one day the same id.
    static QString exchangeOrderId(const QString &exchangeId, const QString &orderSysId);
    // A position: instrument and side.
    static QString positionKey(const QString &instrumentId, LOCTradeDirectionType side);
};
