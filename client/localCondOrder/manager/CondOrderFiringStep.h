#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/CondOrderRefusals.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/FiringJournal.h"
#include "localCondOrder/manager/SentOrderTracker.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LocalCondOrderState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

// The one firing step of the price and time engines: an order whose
// condition held is marked in flight (stored triggered, with the reference
// of its request and its account's trading day) before its request leaves,
// sent as a limit order, and followed until the trade engine and then the
// broker settle it: taken (triggered for good), refused or never arrived
// (back to work, or paused after repeated refusals, CondOrderRefusals), or
// its fate not knowable (triggered, the trader told to look). The orders
// fired together are marked in one transaction and their settled rows
// stored together (FiringJournal); a row of a fired order holds the price
// that left. An order stored in flight at an exit is held until its
// account's orders settle it, so it is never sent twice.
//
// When the mark cannot be stored (the database refuses the write, the disk
// is full), sending the request would leave an order that an exit before
// its settlement fires again at the next start. Both engines then go by the
// order's offset (sendsUnmarked): a closing order is sent all the same, as
// a stop that does not go out leaves the position open to the whole move,
// while a repeat of it closes no more than the position holds (the broker
// refuses a close beyond it); an opening order is held back and keeps
// working, as a repeat of it doubles the position. Either way the log view
// and a notice say so (for a held-back order once, until a mark of it is
// stored again), and a held-back order is tried again as it fires again.
//
// Order is the engine's record (LocalPriceCondOrderModel,
// LocalTimeCondOrderModel). Threads: the owning engine's thread only; the
// trade engine's answers return to it through the engine's inbox.
template <class Order>
class CondOrderFiringStep
{
public:
    using Rows = QList<Order>;
    using OrderInsert = CondOrderManagers::SendOrder;

    // What the engine does as its firings settle. Every firing handed to
    // fire or loadStored ends with exactly one call of firingEnded, after
    // the call that says how.
    class Owner
    {
    public:
        // The trade engine took the request: the order shows triggered and
        // leaves the working list (not called when the broker refused it
        // already).
        virtual void firingAccepted(const Order &order) = 0;
        // The request did not go out (its mark was not stored) or the trade
        // engine refused it: the order, still in the working list, keeps
        // working; why says so.
        virtual void firingNotSent(const Order &order, const QString &why) = 0;
        // The broker took the order; it is stored triggered.
        virtual void firingTaken(const Order &order) = 0;
        // The broker refused the order or never got it: it works again in
        // order.condOrderState (normal or paused), memo on its row.
        virtual void firingReturned(const Order &order, const QString &memo) = 0;
        virtual void firingEnded(const Order &order) = 0;

    protected:
        ~Owner() = default;
    };

    struct Setup
    {
        // Names the engine's orders in what the trader reads ("价格条件单").
        QString engineName;
        // What an order returns to ("正常", "等待").
        QString workingWord;
        // Stores the rows in one transaction; false when none was stored.
        typename FiringJournal<Order>::Store store;
        OrderInsert insert;
        // The account's trading day as its broker gave it, 0 while not known.
        std::function<int(const QString &tradeId)> brokerDay;
        // Runs a task on the engine's thread (its inbox's poster).
        EngineInbox::Poster post;
    };

    struct Request
    {
        // The working order as it fired.
        Order order;
        // The limit price it goes out at.
        double price = 0.0;
        int customNo = 0;
    };

    CondOrderFiringStep(Setup setup, Owner &owner);

    // Whether an order whose in-flight mark could not be stored is sent all
    // the same: a closing order is, an opening one is not.
    static bool sendsUnmarked(LOCTradeOffsetType offset);
    // An insertion that calls the one *insert holds when called: an
    // engine's own, completed after the step was made.
    static OrderInsert forwardTo(const OrderInsert *insert);
    // "价格条件单报单：..." of the order sent at price.
    static QString sentText(const QString &engineName, int customNo, const Order &order, double price);

    // Marks the requests' orders in flight in one transaction, then sends
    // each request in turn (by sendsUnmarked when the mark failed).
    void fire(const QVector<Request> &requests);
    // An order stored with a request on its way at the last exit.
    void loadStored(const Order &order);
    // A live report about an order of the account.
    void report(const QString &tradeId, const LOCOrderModel &order, const SentOrderOutcome &outcome);
    // The account's whole list of orders (a login's, or its unit's book).
    void settleFromList(const QString &tradeId, const QList<LOCOrderModel> &list);
    bool inFlight(int orderId) const { return !m_ids.isEmpty() && m_ids.contains(orderId); }
    // The trader changed or started the order, or it left the working list:
    // its refusals count afresh, and a hold-back is told again.
    void forget(int orderId)
    {
        m_refusals.forget(orderId);
        m_heldBackTold.remove(orderId);
    }
    // Stores the settled rows kept so far; any other write of the engine
    // comes after them, so an order's later state wins.
    void storeSettled();
    bool holdsSettled() const { return m_journal.holdsRows(); }

private:
    struct Firing
    {
        enum Stage { Sent, Accepted };
        Order order;
        double price = 0.0;
        int customNo = 0;
        Stage stage = Sent;
    };

    // The row of the order in flight.
    Order marked(const Request &request) const;
    void send(const Request &request, int firingDay, bool stored);
    void holdBack(const Request &request);
    void track(const Firing &firing, bool stored);
    void answered(int customNo, int result);
    void apply(int customNo, const SentOrderOutcome &outcome);
    // Stores the order's settled state and forgets the firing.
    void settle(const Firing &firing, LocalCondOrderState state);
    // Refused by the broker, or never reached it: back to work, or paused
    // after repeated refusals (CondOrderRefusals).
    void returnToWork(const Firing &firing, const SentOrderOutcome &outcome);
    void reportUnstored(const Rows &rows);
    void tell(const QString &text) const;

    Setup m_setup;
    Owner &m_owner;
    FiringJournal<Order> m_journal;
    // Requests in flight by order reference, and the ids of their orders.
    QMap<int, Firing> m_firings;
    QHash<int, int> m_ids;
    SentOrderTracker m_tracker;
    CondOrderRefusals m_refusals;
    // Held-back orders the trader was told of, until a mark of theirs is
    // stored.
    QSet<int> m_heldBackTold;
};
