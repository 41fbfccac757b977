#pragma once

// What a trade command is. The codes are fixed: they appear in log lines and
// the trading unit dispatches on them.
enum LOCTradeCommandType : int {
    LOCTradeCommandType_StartUnit = 1,
    LOCTradeCommandType_StopUnit = 2,
    LOCTradeCommandType_ReqOrderInsert = 3,
    LOCTradeCommandType_ReqOrderAction = 4,
    LOCTradeCommandType_ReqSettlementInfoConfirm = 5,
    LOCTradeCommandType_RspSettlementInfoConfirm = 6,
    LOCTradeCommandType_ReqQryTradingAccount = 7,
    LOCTradeCommandType_RspQryTradingAccount = 8,
    LOCTradeCommandType_ReqQryInstrumentMarginRate = 9,
    LOCTradeCommandType_RspQryInstrumentMarginRate = 10,
    LOCTradeCommandType_ReqQryInvestorPosition = 11,
    LOCTradeCommandType_RspQryInvestorPosition = 12,
    LOCTradeCommandType_RspQrySettlementInfo = 14,
    LOCTradeCommandType_ReqQryInstrumentCommissionRate = 15,
    LOCTradeCommandType_RspQryInstrumentCommissionRate = 16,
    LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo = 17,
    LOCTradeCommandType_ReqQryOrder = 18,
    LOCTradeCommandType_RspQryOrder = 19,
    LOCTradeCommandType_OnRtnErrOrder = 50,
    LOCTradeCommandType_OnRtnOrderCancel = 51,
    LOCTradeCommandType_OnRtnOrder = 52,
    LOCTradeCommandType_OnRtnPosition = 53,
    LOCTradeCommandType_OnRtnTrade = 54,
    LOCTradeCommandType_OnRtnErrCancel = 55,
    LOCTradeCommandType_OnTradingDay = 56,
    // Ends the unit's main loop; also what a bare LOCTradeCommandBase is.
    LOCTradeCommandType_Exit = 57,
};
