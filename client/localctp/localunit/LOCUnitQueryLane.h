#pragma once

#include <QString>

// How a trading unit's parts ask the broker through the unit's query lane
// (LOCWaitingQueries), which the request sender keeps and alone writes: the
// unit's own queries, each waiting once however often it is asked, and the
// answers that take a query off the lane.
//
// Threads: whoever holds the unit's turn.
class LOCUnitQueryLane
{
public:
    virtual ~LOCUnitQueryLane() = default;

    // The unit's own queries: the funds, a position's figures, the order
    // list, the latest statement. False, changing nothing, when that query
    // waits already.
    virtual bool askFunds() = 0;
    virtual bool askPosition(const QString &instrumentId) = 0;
    virtual bool askOrders() = 0;
    virtual bool askStatement() = 0;

    // The answer of a query of that request type and id came; error when
    // the broker refused the query (a query of the unit's own is asked
    // again).
    virtual void queryAnswered(int requestType, int requestId, bool error) = 0;
    // The answer came but could not be taken: asked again after a growing
    // pause.
    virtual void queryNotTaken(int requestType, int requestId) = 0;
    // Whether a statement answer is the one the unit asked for itself; it
    // is then no longer awaited.
    virtual bool takeOwnStatement(int requestId) = 0;
};
