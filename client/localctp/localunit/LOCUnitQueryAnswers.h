#pragma once

#include <QString>

class LOCTradeCommandBase;
class LOCTradeProcessUnit;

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
    explicit LOCUnitQueryAnswers(LOCTradeProcessUnit &unit);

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

    LOCTradeProcessUnit &unit;
};
