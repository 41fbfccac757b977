#pragma once

#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// The orders of LOCAccountBook, one entry per key (a broker that lists a
// key twice keeps both entries alike), and the one rule by which a report
// of the broker moves one: AccountLedger::isNewerReport. A return, a fill,
// the login's order list, an order the broker's list lacks and an insert
// refused by an answer all reach the orders here.
//
// No lock of its own: the book owns one and calls it under the book's lock.
class LOCBookOrders
{
public:
    // What an order return did. Resumed: changed an order whose end the
    // client had inferred (LOCOrderModel::endInferred), which the broker
    // now tells working or traded.
    enum ReturnOutcome { ReturnUnchanged, ReturnChanged, ReturnCancelled, ReturnRejected, ReturnAdded, ReturnResumed };
    // What a report of the broker's order list did; Resumed as for a return.
    enum Report { Report_Unknown, Report_Stale, Report_Updated, Report_Added, Report_Resumed };

    // An order return: what a kept order takes of it (its volumes, return
    // status, status text, insert time and exchange order id) and how it
    // ended, if it did.
    struct Returned
    {
        LOCOrderModel order;
        // The broker's order status, as it came.
        char orderStatus = 0;
        // Cancelled, and then refused on its way in rather than cancelled.
        bool cancelled = false;
        bool rejected = false;
        QString cancelTime;
    };

    // A report that changes nothing else (AccountLedger::isNewerReport
    // refuses it) may still bring the traded average price: the fill that
    // completes an order comes after the return that finished it, and only
    // the fill tells its price. Its traded volume is the one held, so it
    // tells of no other state.
    static bool bringsOnlyTradedAveragePrice(const LOCOrderModel &held, const LOCOrderModel &report);

    const QList<LOCOrderModel> &all() const { return orders; }
    int indexOf(const QString &key) const { return orderIndex.value(key, -1); }

    // Updates the kept order of the key, or adds it (makeKnown reads the
    // rest of an order a return makes known); order: the order as kept.
    ReturnOutcome takeReturn(const Returned &returned, const std::function<void(LOCOrderModel &)> &makeKnown,
                             LOCOrderModel &order);
    // A report of the broker's order list, or an end the book gives an order
    // the list lacks; addUnknown: an order not kept is added. booked: the
    // order as kept afterwards.
    Report takeReport(const LOCOrderModel &report, bool addUnknown, LOCOrderModel &booked);
    // Moves the kept order at that index (indexOf) by one fill; order: the
    // order as moved. True when the fill replaced an end the client had
    // inferred: the broker traded the order since.
    bool applyFill(int index, const LOCTradeModel &fill, LOCOrderModel &order);
    // An order an insert answer refused: false when its key is known.
    bool addRefused(LOCOrderModel &order);
    // An order the client knew that the login's list lacks, as it was
    // known (its average included): false when its key is listed.
    bool addKnown(const LOCOrderModel &order);

    // The login's order list, in the order it is shown in. Orders that
    // traded are unpriced until their listed fills tell their price.
    void takeList(const QList<LOCOrderModel> &listed);
    // A listed order that traded that volume at that average, once its
    // listed fills tell it.
    void price(const QString &key, int traded, double price);
    void clear();

private:
    // Puts the order in place of its first entry, and of the others of its
    // key.
    void writeOrderOfKey(int index, const LOCOrderModel &order);
    void append(const LOCOrderModel &order);
    void rebuildIndex();

    QList<LOCOrderModel> orders;
    // Order key -> index of its first entry in orders.
    QHash<QString, int> orderIndex;
    // Orders known only from an insert answer's refusal: no return of the
    // broker has told their state yet, so the first one is taken whatever
    // it says.
    QSet<QString> refusedByAnswer;
    // Listed orders that traded at an average the login's fills cannot
    // tell (some of their fills are missing from the trade list): their
    // average stays unknown, and a later fill does not average with it.
    QSet<QString> unpricedOrders;
};
