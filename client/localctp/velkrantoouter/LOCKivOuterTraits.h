#pragma once

#include "localctp/api/velkrantoouter/ThostFtdcTraderApi.h"
#include "localctp/velkranto/LOCVelkrantoTexts.h"

class LOCKivOuterSpiObject;

// Vendor values of the adapter for the maker's overseas trader API (current
// header generation).
struct LOCKivOuterTraits : LOCVelkrantoTexts
{
    using Api = velkrantoouter::CThostFtdcTraderApi;
    using SpiBase = velkrantoouter::CThostFtdcTraderSpi;
    using Spi = LOCKivOuterSpiObject;
    using Factory = velkrantoouter::CreateFtdcTraderApiFunc;
    static constexpr velkrantoouter::THOST_TE_RESUME_TYPE resumeType = velkrantoouter::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "velkrantoouter";
    using RspInfoField = velkrantoouter::CThostFtdcRspInfoField;
    using RspAuthenticateField = velkrantoouter::CThostFtdcRspAuthenticateField;
    using RspUserLoginField = velkrantoouter::CThostFtdcRspUserLoginField;
    using InvestorField = velkrantoouter::CThostFtdcInvestorField;
    using SettlementInfoField = velkrantoouter::CThostFtdcSettlementInfoField;
    using SettlementInfoConfirmField = velkrantoouter::CThostFtdcSettlementInfoConfirmField;
    using BrokerTradingParamsField = velkrantoouter::CThostFtdcBrokerTradingParamsField;
    using TradingAccountField = velkrantoouter::CThostFtdcTradingAccountField;
    using InstrumentMarginRateField = velkrantoouter::CThostFtdcInstrumentMarginRateField;
    using InstrumentCommissionRateField = velkrantoouter::CThostFtdcInstrumentCommissionRateField;
    using OrderField = velkrantoouter::CThostFtdcOrderField;
    using TradeField = velkrantoouter::CThostFtdcTradeField;
    using InvestorPositionField = velkrantoouter::CThostFtdcInvestorPositionField;
    using InputOrderField = velkrantoouter::CThostFtdcInputOrderField;
    using InputOrderActionField = velkrantoouter::CThostFtdcInputOrderActionField;
    using OrderActionField = velkrantoouter::CThostFtdcOrderActionField;
    static constexpr const char *spiClassName = "LOCKivOuterSpiObject";
    static constexpr const char *tradeRecordName = "CThostFtdcTradeField";
    static constexpr const char *loggingInTradeRecordName = tradeRecordName;
    static constexpr const char *heldTradeRecordName = tradeRecordName;
    static constexpr const char *heldFillLine = "vkt AAAAAA";
    static constexpr bool fillsPrepended = true;
    static constexpr bool instrumentIdWithExchange = true;
    // The account's own funds are the record without a currency; the
    // records of each currency the account holds besides are not its funds.
    static constexpr const char *accountCurrency = "";
    static constexpr bool queriesInstruments = true;
    static constexpr bool logsLoginOnInvestor = true;
    static constexpr bool logsRequestValues = false;
    // The overseas markets keep no night session of the next trading day:
    // a return dated otherwise than the login is not taken for a new day,
    // and the books roll only with a login.
    static constexpr bool rollsTradingDay = false;
};
