/*
 * Stamps a funds answer with code 8, its request having 7.
 */
#include "localctp/localunit/LOCTradeCommandRspQryTradingAccount.h"

LOCTradeCommandRspQryTradingAccount::LOCTradeCommandRspQryTradingAccount()
{
    commandType = LOCTradeCommandType_RspQryTradingAccount;
}
