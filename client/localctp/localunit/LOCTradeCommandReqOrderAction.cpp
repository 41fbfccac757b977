/*
 * Replaces the base's Exit code with that of a cancel request.
 */
#include "localctp/localunit/LOCTradeCommandReqOrderAction.h"

LOCTradeCommandReqOrderAction::LOCTradeCommandReqOrderAction()
{
    commandType = LOCTradeCommandType_ReqOrderAction;
}
