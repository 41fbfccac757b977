#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

// What becomes of the automatic stop orders (isStopLossProfit 1) of one
// account, instrument and closing side when the position changes: trimmed to
// the lots still held, or replaced by the stops a rebuilt position wants.
// Both halves of a stop-loss / take-profit pair stay in step. Plain
// functions of the working orders; the engine applies the plan.
class AutoStopOrderPlanner
{
public:
    // A replacement: orders deleted, rewritten in place (same id) and added.
    struct Replacement {
        QList<int> deletions;
        QList<LocalPriceCondOrderModel> rewrites;
        QList<LocalPriceCondOrderModel> additions;
    };

    // The new volume (0: delete) by order id, ascending, that cuts the stop
    // orders of that closing side down to the position's volume: close-today
    // orders first, then the one that would trigger first; each cut order
    // takes the other half of its pair along.
    static QMap<int, int> trim(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                               const QString &instrumentId, int volume, LOCTradeDirectionType direction);

    // The working stop orders made the wanted ones: an order of the same
    // offset and side (stop-loss or take-profit) is rewritten in place; a
    // moving stop keeps its watermark and never moves back. Orders left over
    // are deleted, wanted orders without a match added.
    static Replacement replace(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                               const QString &instrumentId, LOCTradeDirectionType direction,
                               const QList<LocalPriceCondOrderModel> &wanted);
};
