#pragma once

#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCRequestOutcome.h"
#include "localctp/localunit/LOCUnitQueryLane.h"
#include "localctp/localunit/LOCWaitingQueries.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class LOCAccountBook;
class LOCCTPObjectBase;
class LOCTradeCommandBase;
class LOCTradeCommandQueue;
class LOCTradingDayKeeper;
class LOCUnitAdapterLink;
class LOCUnitFollowUps;
class LOCUnitLifecycle;
class LOCUnitPacing;
class LOCUnitRequestsInFlight;

// The way a trading unit's requests go to its adapter: orders, cancels and
// the statement confirmation at the kind's order spacing (heldOrders), and
// queries one at a time at the unit's query schedule (LOCQuerySchedule, the
// unit's, which its adapter's login keeps too), the requesters' and the
// unit's own (funds, a position's figures, the order list, the statement).
// The query lane (LOCWaitingQueries) is its own: the other parts ask it
// through LOCUnitQueryLane. A sent query and a sent settlement confirmation
// wait for their answer in the unit's pending slots (LOCUnitRequestsInFlight).
//
// Threads: everything but the schedule is the queue's turn holder's: the
// unit's thread, or a requester's thread that borrowed the turn for an
// order or a cancel it sends at once (executedAtOnce). The schedule is
// shared with the adapter's login thread (own lock).
class LOCUnitRequestSender : public LOCUnitQueryLane
{
public:
    // The facts and parts it sends with: what the turn is borrowed from
    // (queue), where the adapter is (link), where sent requests wait for
    // their answer (inFlight), the schedule of the queries, and what a due
    // ask of the broker's day follows with (dayKeeper, followUps).
    struct Parts
    {
        const LOCUnitLifecycle &lifecycle;
        const LOCUnitPacing &pacing;
        LOCTradeCommandQueue &queue;
        LOCUnitAdapterLink &link;
        LOCUnitRequestsInFlight &inFlight;
        LOCQuerySchedule &querySchedule;
        LOCTradingDayKeeper &dayKeeper;
        LOCUnitFollowUps &followUps;
        const LOCAccountBook &book;
    };

    explicit LOCUnitRequestSender(const Parts &parts);

    // A popped request joins its lane; false for anything else.
    bool takeRequest(LOCTradeCommandBase *command);
    // An order or a cancel that finds the unit's thread idle, nothing queued
    // and its spacing passed goes to the adapter from the requester's thread
    // at once; true when it went that way.
    bool executedAtOnce(LOCTradeCommandBase *command);
    // Sends what the lanes let go now: the orders whose spacing has passed,
    // and the next query when the query schedule gives the turn.
    void sendDueRequests();
    // How long the main loop may wait for a command before a held order or
    // query may go, or the query in flight times out.
    std::chrono::microseconds commandWait() const;
    // LOCUnitQueryLane.
    bool askFunds() override;
    bool askPosition(const QString &instrumentId) override;
    bool askOrders() override;
    bool askStatement() override;
    void queryAnswered(int requestType, int requestId, bool error) override;
    void queryNotTaken(int requestType, int requestId) override;
    bool takeOwnStatement(int requestId) override;
    // Every request still waiting in the lanes, taken out, and the order
    // spacing started afresh (the next order goes at once).
    QList<LOCTradeCommandBase *> takeWaiting();
    void restartOrderSpacing() { lastOrderRequestUs = -1; }
    // An overseas id carries its exchange after the first "."; the broker
    // wants the part before it.
    static QString withoutExchange(const QString &instrumentId);

private:
    // The kind's order spacing; -1 (logged) while the kind is unknown.
    int getOrderInsertInterval();
    void sendDueQuery();
    // A query of the unit's own for a lane entry.
    static LOCTradeCommandBase *ownQueryOf(const LOCWaitingQueries::Entry &entry);
    // Gives up a query unanswered too long.
    void expireQuery(qint64 nowUs);
    // Hands a request to the adapter (or completes it as refused); what
    // became of it.
    LOCRequestOutcome executeRequest(LOCTradeCommandBase *command);
    // Stamps the order, cancel or confirmation just made as sent; returns
    // its outcome.
    LOCRequestOutcome requestSent(const LOCRequestOutcome &outcome);
    bool beginRequest(LOCTradeCommandBase *command, const char *stateText,
                      std::shared_ptr<LOCCTPObjectBase> &adapter);
    LOCRequestOutcome processReqOrderInsert(LOCTradeCommandBase *command);
    // Counts the booked orders into an info line.
    void logOrderStatistics();
    LOCRequestOutcome processReqOrderAction(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqSettlementInfoConfirm(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryTradingAccount(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryInstrumentMarginRate(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryInvestorPosition(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryInstrumentCommissionRate(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryDayOrMonthSettlementInfo(LOCTradeCommandBase *command);
    // The order list, which only the unit asks for (LOCUnitFollowUps).
    LOCRequestOutcome processReqQryOrder(LOCTradeCommandBase *command);
    LOCRequestOutcome sendQuery(LOCTradeCommandBase *command, const char *stateText, const char *refusalText,
                                const char *startText, bool logPending,
                                const std::function<LOCRequestOutcome(LOCCTPObjectBase &)> &send);

    const Parts parts;
    // The queries waiting for their turn at the broker.
    LOCWaitingQueries waitingQueries{parts.querySchedule};
    // Microseconds of the query schedule's clock (steady) of the last order,
    // cancel or confirmation sent; -1 before the first. A wall clock set
    // anew must not stall the account's orders.
    qint64 lastOrderRequestUs = -1;
    // Orders, cancels and confirmations waiting for the order spacing, in
    // the order they came; owned.
    std::deque<LOCTradeCommandBase *> heldOrders;
    // The request id of the statement the unit asked for itself after a
    // new trading day; 0 for none.
    int ownStatementRequestId = 0;
};
