/*
 * Stamps a funds query with code 7 as it is constructed.
 */
#include "localctp/localunit/LOCTradeCommandReqQryTradingAccount.h"

LOCTradeCommandReqQryTradingAccount::LOCTradeCommandReqQryTradingAccount()
{
    commandType = LOCTradeCommandType_ReqQryTradingAccount;
}
