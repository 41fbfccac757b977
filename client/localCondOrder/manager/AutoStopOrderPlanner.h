#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What becomes of the automatic stop orders (isStopLossProfit 1) of one
// account, instrument and closing side when the position changes: trimmed to
// the lots still held, or replaced by the stops a rebuilt position wants;
// and, after an account's first login, of all its stored stops set against
// the positions its broker holds. Both halves of a stop-loss / take-profit
// pair stay in step. Plain functions of the working orders; the engine
// applies the plan.
class AutoStopOrderPlanner
{
public:
    // A replacement: orders deleted, rewritten in place (same id) and added,
    // and what the log view is to say of it.
    struct Replacement {
        QList<int> deletions;
        QList<LocalPriceCondOrderModel> rewrites;
        QList<LocalPriceCondOrderModel> additions;
        QStringList told;
    };

    // One position of an account as its broker holds it after a login.
    struct Holding {
        QString instrumentId;
        // The side of the orders that close it.
        LOCTradeDirectionType closing = LOCTradeDirectionType_Sell;
        int lots = 0;
        // The stops its setting makes of a position (an average-price
        // mode); none when the setting makes none of a position (per fill,
        // or no setting in force): its stored stops are then only trimmed.
        std::optional<QList<LocalPriceCondOrderModel>> wanted;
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
    // The trim as a replacement: the cut orders rewritten, those cut to 0
    // deleted.
    static Replacement trimmed(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                               const QString &instrumentId, int volume, LOCTradeDirectionType direction);

    // The account's stored stops set against the positions its broker
    // holds (held): those of a position that is gone are deleted; those of
    // a position its setting makes stops of are rebuilt when their lots
    // (by offset and side) differ from what it makes; the others are
    // trimmed to the position. Each change is told in one line. A position
    // without stored stops gets none here.
    static Replacement settle(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                              const QList<Holding> &held);
};
