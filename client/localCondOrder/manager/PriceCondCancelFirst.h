#pragma once

#include "localCondOrder/manager/CondOrderFiringStep.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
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
    };

    explicit PriceCondCancelFirst(Setup setup);

    // Cancels the working orders of keys, then sends the request.
    void start(const Request &request, const QSet<QString> &keys);
    bool holds(int orderId) const { return !m_ids.isEmpty() && m_ids.contains(orderId); }
    // A report of the account's order of that key that ends its cancel
    // (cancelled, traded, or the cancel refused).
    void settledForKey(const QString &tradeId, const QString &orderKey);
    // The engine's thread ends: the timers go with it.
    void endWaits();

private:
    struct Waiting
    {
        Request request;
        QSet<QString> cancelsOpen;
        QTimer *timer = nullptr;
    };

    void settled(int customNo, const QString &orderKey);
    // Sends the stop whose wait ended.
    void release(int customNo);
    static void endTimer(Waiting &waiting);

    Setup m_setup;
    // By custom number, and the ids of their orders.
    QMap<int, Waiting> m_waiting;
    QSet<int> m_ids;
};
