#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// What becomes of the automatic stop orders (isStopLossProfit 1) of one
// account, instrument and closing side when the position changes: trimmed to
// the lots still held, or replaced by the stops a rebuilt position wants.
// Both halves of a stop-loss / take-profit pair stay in step. Plain
// functions of the working orders; the engine applies the plan. What a
// login or a new trading day makes of an account's stored stops is
// AutoStopSettlement's.
class AutoStopOrderPlanner
{
public:
    // A replacement: orders deleted, rewritten in place (same id) and added,
    // and what the log view is to say of it.
    struct Replacement {
        // The account whose stops the plan changes.
        QString accountId;
        QList<int> deletions;
        QList<LocalPriceCondOrderModel> rewrites;
        QList<LocalPriceCondOrderModel> additions;
        QStringList told;
        // What the rows of rewritten orders say of their new state, by id.
        QHash<int, QString> memos;
        // Orders now paused because a login's list lacks their position.
        QList<int> pausedForAbsence;
        // The sides (instrument, closing direction) whose stops were made
        // anew: a stop of such a side still on its way stands for nothing
        // any more.
        QList<QPair<QString, LOCTradeDirectionType>> rebuiltSides;
    };

    // The working stops a firing holds: those whose request is on its way
    // (never touched: their fate is the firing's) and the other halves of
    // their pairs (never rewritten, as rewritten they would be armed while
    // the partner may be closing the same lots; deleted when no longer
    // wanted).
    struct Busy {
        QSet<int> onTheirWay;
        QSet<int> halves;
        bool holds(int id) const { return onTheirWay.contains(id) || halves.contains(id); }
    };

    // The new volume (0: delete) by order id, ascending, that cuts the stop
    // orders of that closing side down to the position's volume: close-today
    // orders first, then the one that would trigger first; each cut order
    // takes the other half of its pair along.
    static QMap<int, int> trim(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                               const QString &instrumentId, int volume, LOCTradeDirectionType direction);

    // The working stop orders made the wanted ones: an order of the same
    // offset and side (stop-loss or take-profit) is rewritten in place; a
    // moving stop keeps its watermark and never moves back, unless the
    // stops are made afresh (keepWatermarks false: the position they stood
    // for is not the one held). Orders left over are deleted, wanted orders
    // without a match added. The stops a firing holds (busy) are never
    // matched: the one on its way is left to its firing (the engine drops
    // it should it come back, as the new stops stand for its lots), the
    // other half of its pair deleted.
    static Replacement replace(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                               const QString &instrumentId, LOCTradeDirectionType direction,
                               const QList<LocalPriceCondOrderModel> &wanted, const Busy &busy = {},
                               bool keepWatermarks = true);
    // The trim as a replacement: the cut orders rewritten, those cut to 0
    // deleted.
    static Replacement trimmed(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                               const QString &instrumentId, int volume, LOCTradeDirectionType direction);

    // Whether the order is an automatic stop of that account, instrument
    // and closing side.
    static bool isStopOf(const LocalPriceCondOrderModel &order, const QString &accountId,
                         const QString &instrumentId, LOCTradeDirectionType direction);
    // Whether the stop closes its position at a profit.
    static bool isTakeProfit(const LocalPriceCondOrderModel &order, LOCTradeDirectionType direction);
    // The lots the stops close: the larger of the two sides' lots.
    static int coveredLots(const QList<LocalPriceCondOrderModel> &orders, LOCTradeDirectionType direction);
    // The second plan applied after the first, as one.
    static Replacement merged(const Replacement &first, const Replacement &second);
};
