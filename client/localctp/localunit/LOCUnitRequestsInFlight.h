#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandQueryBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"

#include <QString>

#include <type_traits>

// The requests of a trading unit that went to the broker and wait for its
// answer: the query in flight and the settlement confirmation; and how a
// request is completed towards its requester.
//
// Threads: the slots are the turn holder's (the unit's thread, or the
// requester's thread that holds the queue's turn); resetUnit empties them
// once the thread has ended.
class LOCUnitRequestsInFlight
{
public:
    // The query in flight, and the settlement confirmation waiting for the
    // broker's answer.
    enum Slot { Query, Confirmation };

    // Completes a request with the code (0 leaves the result) through its
    // wrapper; a command the unit built itself is freed instead.
    static void completeCommand(LOCTradeCommandBase *command, int result);
    // Makes the request the one waiting in that slot; a request it replaces
    // completes with -1.
    void setPending(Slot slot, LOCTradeCommandBase *command);
    // Whether a request waits in the slot.
    bool pending(Slot slot) const { return slotOf(slot) != nullptr; }
    // Takes the request out of its slot when the answer is its own: the same
    // broker request id, or, where either id is unknown, the same request
    // type (and, when the answer names one, the same instrument); null
    // otherwise. So a late answer never completes a newer request.
    LOCTradeCommandBase *takePending(Slot slot, int requestType, const LOCTradeCommandBase &answer,
                                     const QString &instrumentId);
    // Attaches the answer to its request and completes it with the result;
    // frees the answer when no request waits for it.
    template <class Request, class Answer>
    void handOverAnswer(Slot slot, Answer *answer, int requestType, const QString &instrumentId,
                        int result = LOCTradeCommandResult_Success);
    // A query of the unit's own given up unanswered (that type and request
    // id) leaves its slot, done; a requester's stays, where a late answer
    // still finds it. True when it left.
    bool giveUpOwnQuery(int requestType, int requestId);
    // Completes what waits in the slots with -1.
    void clear();

private:
    LOCTradeCommandBase *&slotOf(Slot slot) { return slot == Query ? currentQuery : pendingConfirm; }
    LOCTradeCommandBase *slotOf(Slot slot) const { return slot == Query ? currentQuery : pendingConfirm; }

    // Owned.
    LOCTradeCommandBase *currentQuery = nullptr;
    LOCTradeCommandBase *pendingConfirm = nullptr;
};

template <class Request, class Answer>
void LOCUnitRequestsInFlight::handOverAnswer(Slot slot, Answer *answer, int requestType, const QString &instrumentId,
                                            int result)
{
    LOCTradeCommandBase *request = takePending(slot, requestType, *answer, instrumentId);
    if (!request) {
        delete answer;
        return;
    }
    if constexpr (std::is_base_of_v<LOCTradeCommandQueryBase<Answer>, Request>)
        static_cast<Request *>(request)->response.reset(answer);
    else
        delete answer;
    completeCommand(request, result);
}
