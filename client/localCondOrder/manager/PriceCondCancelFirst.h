#pragma once

#include "localCondOrder/manager/CondOrderFiringStep.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "model/LOCOrderModel.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

class QObject;
class QTimer;

// The wait of a stop that cancels its account's same-side working orders
// before it is sent: the cancels go out at once, and the stop goes to the
// firing step once every cancel is confirmed or failed, or after the wait
// runs out. A refused cancel says so in the log view (CancelRefusal).
//
// A cancel the broker answers "order not found" proves nothing yet: the
// trade engine asks for the order list, and the wait goes on for its word.
// An order the list holds ended (traded, cancelled) settles its cancel; one
// the list lacks is ended only by the client's inference
// (LOCOrderModel::endInferred) and may still work in the market, as may one
// the list has not told of when the wait runs out. The stop is then held:
// sent beside an order that still works, it could close the lots twice. It
// is paused for the trader, said in the log view and on its row.
//
// Threads: the price engine's thread; the wait's timers belong to it and end
// with it (endWaits).
class PriceCondCancelFirst
{
public:
    using Request = CondOrderFiringStep<LocalPriceCondOrderModel>::Request;
    using OrderAction = CondOrderManagers::SendCancel;

    struct Setup
    {
        // Parent of the wait's timers, on the engine's thread.
        QObject *timerOwner = nullptr;
        // The engine's cancel request, completed after this part was made:
        // read when used.
        const OrderAction *cancel = nullptr;
        EngineInbox::Poster post;
        int waitMs = 3000;
        // Hands a stop whose wait ended to the firing step.
        std::function<void(const Request &)> ready;
        // Pauses a stop whose wait ended with an order that may still work,
        // memo on its row (it was told already).
        std::function<void(const Request &, const QString &memo)> hold;
    };

    explicit PriceCondCancelFirst(Setup setup);

    // Cancels the working orders of keys, then sends the request.
    void start(const Request &request, const QSet<QString> &keys);
    bool holds(int orderId) const { return !m_ids.isEmpty() && m_ids.contains(orderId); }
    // A report of the account's order that ends its cancel: cancelled,
    // traded, or ended by the client's inference, which holds the stop.
    void settledForKey(const QString &tradeId, const LOCOrderModel &order);
    // The broker refused the cancel of the account's order with that error:
    // "order not found" waits for the order list's word, any other settles
    // the cancel.
    void cancelRefused(const QString &tradeId, const QString &orderKey, int errorId);
    // The engine's thread ends: the timers go with it.
    void endWaits();

private:
    struct Waiting
    {
        Request request;
        QSet<QString> cancelsOpen;
        // Of those, the ones the broker answered "order not found".
        QSet<QString> notFound;
        QTimer *timer = nullptr;
    };

    // The custom numbers of the waits for that order's cancel.
    QList<int> waitsFor(const QString &tradeId, const QString &orderKey) const;
    void settled(int customNo, const QString &orderKey);
    // Sends the stop whose wait ended.
    void release(int customNo);
    // Holds the stop whose wait ended with these orders possibly working.
    void holdFor(int customNo, const QStringList &orderKeys);
    // Ends the wait: its request.
    Request endWait(int customNo);
    static void endTimer(Waiting &waiting);

    Setup m_setup;
    // By custom number, and the ids of their orders.
    QMap<int, Waiting> m_waiting;
    QSet<int> m_ids;
};
