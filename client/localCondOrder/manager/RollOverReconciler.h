#pragma once

#include "model/LOCOrderModel.h"

#include <QList>
#include <QPair>
#include <QString>

// What became of a roll-over's orders at one account, from the whole order
// list a login of that account hands over. An order the broker has reported
// before is found by its key; one it never reported, by its reference and
// instrument. An order sent before the account last went offline that the
// list does not hold never reached the broker: it is lost. One sent since
// may still be on its way and is left alone.
class RollOverReconciler
{
public:
    struct SentOrder
    {
        int customNo = 0;
        // Empty until the broker reported the order.
        QString orderKey;
        QString instrumentId;
        qint64 sentMs = 0;
    };

    struct Outcome
    {
        // (custom number, place in the list) of each order found.
        QList<QPair<int, int>> found;
        QList<int> lost;
    };

    static Outcome match(const QList<SentOrder> &sent, const QList<LOCOrderModel> &listed, qint64 offlineSinceMs);
};
