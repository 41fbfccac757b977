#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

#include <QString>

class LOCAccountBook;
class LOCTradeCommandBase;
class LOCUnitCommandSink;
class LOCUnitLifecycle;
class LOCUnitLoginTexts;
class LOCUnitRequestSender;
class LOCUnitStatement;

// Where the requests of a trading unit's callers come in (the manager's
// thread: the GUI thread or the delayed-order thread): each is refused at
// once while the unit does not run, or while its statement awaits the
// confirmation (orders, cancels), and otherwise either sent at once by the
// caller's thread (LOCUnitRequestSender::executedAtOnce) or queued for the
// unit's thread. A refused request's callback has run when the call returns.
class LOCUnitRequestIntake
{
public:
    // What a request is judged by (the state, the statement, the user it
    // is logged with, the book a cancel finds its instrument in) and where
    // it goes (sent at once by the sender, or queued).
    struct Parts
    {
        const LOCUnitLifecycle &lifecycle;
        const LOCUnitStatement &statement;
        const LOCUnitLoginTexts &texts;
        const LOCAccountBook &book;
        LOCUnitRequestSender &sender;
        LOCUnitCommandSink &commands;
    };

    explicit LOCUnitRequestIntake(const Parts &parts);

    // False when refused; the callback then ran already.
    bool reqSettlementInfoConfirm(LOCTradeCommandCallback callback);
    bool reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge,
                                    LOCTradeCommandCallback callback);
    bool reqQryInstrumentCommissionRate(const QString &instrumentId, LOCTradeCommandCallback callback);
    bool reqQryDayOrMonthSettlementInfo(const QString &tradingDay, LOCTradeCommandCallback callback);
    bool reqOrderInsert(const QString &instrumentId, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                        double price, int volume, int orderRef, LOCTradeOrderPriceType priceType,
                        LOCTradeHedgeType hedge, LOCTradeCommandCallback callback);
    bool reqOrderAction(const QString &orderKey, LOCTradeCommandCallback callback);

private:
    // Queues a request; refused (and completed with -1, logged with the
    // state text) when the login cycle has ended.
    bool queueRequest(LOCTradeCommandBase *command, const char *stateText);
    // Whether the statement awaits the user's confirmation; logged with the
    // text and the account's user then.
    bool awaitsConfirmation(const char *text) const;

    const Parts parts;
};
