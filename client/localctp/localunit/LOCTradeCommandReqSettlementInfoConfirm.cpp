/*
 * Stamps a settlement confirmation with code 5, its answer having code 6.
 */
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"

LOCTradeCommandReqSettlementInfoConfirm::LOCTradeCommandReqSettlementInfoConfirm()
{
    commandType = LOCTradeCommandType_ReqSettlementInfoConfirm;
}
