#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/RollOverClosePlanner.h"
#include "manager/trade/EngineOrderCheck.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/PositionStrategyModel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class RollOverAccountLinks;
class RollOverLegs;
class RollOverQuoteBook;

// The orders of the roll-overs: each leg placed after the engines' order
// check (EngineOrderCheck) at the counter price, moved the chase's ticks
// beyond it for a chased open order (a close slice at SHFE and INE in the
// pieces still closable, RollOverClosePlanner); open orders working longer
// than chaseAfterMs cancelled to be chased; and what each report of an
// order, live or in a login's list (RollOverReconciler), does to its
// roll-over's lots (RollOverLegs): only its first final status moves them
// (OrderReturnNews); a cancel only the client inferred (the broker's list
// lacked the order) chases and releases nothing, and the broker's later
// reports of that order count only the lots they tell traded. An account whose link is
// down or whose statement is not told confirmed yet, and a product in a
// break, refuse nothing: the leg waits for them.
//
// Engine thread only; the trade engine's answers come back through the
// engine's inbox.
class RollOverOrders
{
public:
    enum class Placement { Sent, Refused, NotYet };

    using OrderInsert = CondOrderManagers::SendOrder;
    using OrderAction = CondOrderManagers::SendCancel;

    static constexpr int firstOrderSequence = 20000;
    // An open order working longer than this is chased.
    static constexpr qint64 chaseAfterMs = 3000;

    // What the orders use of the engine around them; the pointers are the
    // engine's own (read when used).
    struct Setup
    {
        const CondOrderManagers *managers = nullptr;
        const OrderInsert *insert = nullptr;
        const OrderAction *cancel = nullptr;
        const std::function<qint64()> *monotonicMs = nullptr;
        const RollOverQuoteBook *quotes = nullptr;
        const RollOverAccountLinks *links = nullptr;
        RollOverLegs *legs = nullptr;
        // Runs a task on the engine's thread (its inbox's poster).
        EngineInbox::Poster post;
        // The roll-over's row changed.
        std::function<void(const PositionStrategyModel &)> announce;
        // Ends the roll-over when every lot is rolled or given up.
        std::function<bool(PositionStrategyModel &)> finishIfDone;
        // A roll-over stopped running (its contracts' quotes are needed no more).
        std::function<void()> runningChanged;
        // The roll-over of that id, null when none.
        std::function<PositionStrategyModel *(int id)> find;
    };

    explicit RollOverOrders(Setup setup);

    // Places one leg of the roll-over.
    Placement place(PositionStrategyModel &model, LOCTradeOffsetType offset, int volume, int chaseCount);
    // Sends the open order of the lots closed and not opened yet.
    void sendDueOpen(PositionStrategyModel &model);
    // Cancels its open orders working longer than chaseAfterMs (their
    // cancellation sends the rest again, chased).
    void chase(const PositionStrategyModel &model, qint64 nowMs);
    // Cancels its working close orders (the basis left the one asked for).
    void cancelWorkingCloses(const PositionStrategyModel &model);

    // A live report of an order of the account; false when it is none of
    // the roll-over's.
    bool report(PositionStrategyModel &model, const QString &tradeId, const LOCOrderModel &order);
    // The whole order list of a login of the account, of that trading day,
    // the account offline since then (-1 when never): the roll-over's orders
    // there carry on from what the broker reports of them; one sent before
    // the link was lost that the broker never got is sent again, one of
    // another trading day is never sent again (RollOverReconciler).
    void reconcile(PositionStrategyModel &model, const QString &tradeId, const QList<LOCOrderModel> &listed,
                   qint64 offlineSinceMs, int listDay);
    // An order error of an order of the roll-over (its insert refused by the
    // broker); false when the order is none of its.
    bool error(PositionStrategyModel &model, const QString &errorMsg, const LOCOrderModel &order);

private:
    // One order sent, by custom number.
    struct SentOrder
    {
        int strategyId = 0;
        bool open = false;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
        int volume = 0;
        int chaseCount = 0;
        qint64 sentMs = 0;
        // The trading day of the account's login it was sent under.
        int sentDay = 0;
        // A refusal of this order was booked already (or its lots were
        // settled otherwise): no report of it moves them again.
        bool refused = false;
        // Its end was the client's inference (onEndInferred): its untraded
        // lots were given up, and only the lots the broker's later reports
        // tell traded move anything (laterWord).
        bool endInferred = false;
    };

    QList<RollOverClosePlanner::Piece> closePieces(const PositionStrategyModel &model, int volume) const;
    Placement placeOne(PositionStrategyModel &model, LOCTradeOffsetType offset, LOCTradeDirectionType direction,
                       int volume, int chaseCount, bool split);
    // A leg the order check stopped: it waits for an account that is not
    // back yet, else it is refused.
    Placement refusedBy(PositionStrategyModel &model, const EngineOrderCheck::Verdict &verdict,
                        const EngineOrderCheck::Order &request, const QString &accountName, int chaseCount);
    void refused(PositionStrategyModel &model, bool open, int volume, int chaseCount, const QString &reason);
    void cancel(const LOCOrderModel &order);
    void answered(int customNo, int result);
    // The account an order of the roll-over was sent for.
    QString accountOf(const PositionStrategyModel &model, int customNo) const;
    // One report of one of the roll-over's orders, live or from a login's list.
    void apply(PositionStrategyModel &model, int customNo, const QString &tradeId, const LOCOrderModel &order);
    void onOrderError(PositionStrategyModel &model, int customNo, const LOCOrderModel &order);
    void onOpenCancelled(PositionStrategyModel &model, int customNo, const LOCOrderModel &order);
    void onCloseCancelled(PositionStrategyModel &model, const LOCOrderModel &order);
    // An order the client ended because a list of the broker's lacked it
    // (LOCOrderModel::endInferred): nothing says its untraded lots left the
    // market, so they are neither chased nor closed again but given up, and
    // the roll-over pauses until the trader has looked.
    void onEndInferred(PositionStrategyModel &model, int customNo, const LOCOrderModel &order);
    // A report of the broker's of such an order, traded lots beyond those
    // counted: they are rolled (an open's count as done, a close's are
    // opened), no longer given up; nothing is chased or closed again.
    void laterWord(PositionStrategyModel &model, int customNo, const LOCOrderModel &order, int tradedGrowth);
    void lost(PositionStrategyModel &model, int customNo);
    // An order whose fate no list will tell (sent on another trading day and
    // missing from this day's list): its lots are given up, not sent again,
    // and the roll-over pauses until the trader has looked.
    void unknowable(PositionStrategyModel &model, int customNo);
    // Says the reason on the row and in the log view and pauses a running
    // roll-over.
    void pauseForTheTrader(PositionStrategyModel &model, const QString &reason);

    Setup m_setup;
    int orderSequence = firstOrderSequence;
    // Custom number -> chase count of every open order sent with one.
    QMap<qint64, int> chaseCounts;
    QHash<int, SentOrder> m_sent;
};
