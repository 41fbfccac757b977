/*
 * Replaces the base's Exit code with that of an order request.
 */
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"

LOCTradeCommandReqOrderInsert::LOCTradeCommandReqOrderInsert()
{
    commandType = LOCTradeCommandType_ReqOrderInsert;
}
