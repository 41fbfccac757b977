#pragma once

#include <QString>

class LOCAccountBook;
class LOCTradeCommandBase;
class LOCTradingDayKeeper;
class LOCUnitAnnouncer;
class LOCUnitFollowUps;
class LOCUnitLifecycle;
class LOCUnitQueryLane;
class LOCUnitRequestsInFlight;
class LOCUnitStatementKeeper;
class LOCValuationNews;

// The broker's answers to a trading unit's queries and requests, as the
// unit's thread applies them: the settlement confirmation, the funds, the
// positions, the statement, the margin and commission rates, the order
// list. Each takes its query off the lane and completes the request that
// waits for it.
//
// Threads: the unit's thread.
class LOCUnitQueryAnswers
{
public:
    // Where an answer goes: the request waiting for it (inFlight), its
    // query off the lane (queries), the facts it brings
    // (statement, the book the adapter filled, valued), what it tells
    // (announcer) and what follows it (followUps, dayKeeper).
    struct Parts
    {
        const LOCUnitLifecycle &lifecycle;
        LOCUnitRequestsInFlight &inFlight;
        LOCUnitQueryLane &queries;
        LOCUnitStatementKeeper &statement;
        const LOCAccountBook &book;
        LOCValuationNews &valuation;
        const LOCUnitAnnouncer &announcer;
        LOCUnitFollowUps &followUps;
        LOCTradingDayKeeper &dayKeeper;
    };

    explicit LOCUnitQueryAnswers(const Parts &parts);

    // Applies the command when it is one of these answers (it is taken care
    // of then); false leaves it to the caller.
    bool dispatch(LOCTradeCommandBase *command);

private:
    bool processOnRspSettlementInfoConfirm(LOCTradeCommandBase *command);
    bool processOnRspQryTradingAccount(LOCTradeCommandBase *command);
    bool processOnRspQrySettlementInfo(LOCTradeCommandBase *command);
    bool processOnRspQryInstrumentMarginRate(LOCTradeCommandBase *command);
    bool processOnRspQryInvestorPosition(LOCTradeCommandBase *command);
    bool processOnRspQryInstrumentCommissionRate(LOCTradeCommandBase *command);
    // A margin or commission rate answer: no book changes, it only
    // completes the waiting request.
    template <class Request, class Answer>
    bool processRateAnswer(Answer *answer, int requestType, const QString &instrumentId, const char *errorText,
                           const char *idleText);
    bool processOnRspQryOrder(LOCTradeCommandBase *command);

    const Parts parts;
};
