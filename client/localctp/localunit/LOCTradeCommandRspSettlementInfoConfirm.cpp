/*
 * Stamps a confirmation answer with code 6, its request having 5.
 */
#include "localctp/localunit/LOCTradeCommandRspSettlementInfoConfirm.h"

LOCTradeCommandRspSettlementInfoConfirm::LOCTradeCommandRspSettlementInfoConfirm()
{
    commandType = LOCTradeCommandType_RspSettlementInfoConfirm;
}
