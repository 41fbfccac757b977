#pragma once

#include "localctp/localunit/LOCTradeCommandResult.h"
#include "localctp/localunit/LOCTradeCommandType.h"

#include <QObject>

class LOCCallbackWrapper;

// One unit of work on a trading unit's queue: a request of the user interface
// or an answer of the broker. A QObject so that the thread it belongs to can
// free it with deleteLater.
//
// Ownership: a command is in exactly one place at a time (requester, queue,
// execution, pending-query slot, or the wrapper's queued signal). Commands
// made through a request carry the wrapper that reports them back; the
// wrapper's slot frees both, a command freed uncompleted frees its wrapper.
class LOCTradeCommandBase : public QObject
{
    Q_OBJECT

public:
    // A bare command is the Exit command; subclasses write their own code.
    LOCTradeCommandBase();
    ~LOCTradeCommandBase() override;

    int commandType = LOCTradeCommandType_Exit;
    int result = LOCTradeCommandResult_Success;
    LOCCallbackWrapper *callbackWrapper = nullptr;
    // The broker API's request id a request went out with, or an answer came
    // with; 0 when the adapter did not tell.
    int requestId = 0;
};
