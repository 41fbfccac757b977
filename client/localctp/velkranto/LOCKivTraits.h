/*
 * Binds the shared adapter templates to the velkranto header generation through aliases and
 * constants settled at compile time. The namespace keeps its CThostFtdc names apart from the same
 * names in the other APIs, so that the compiler tells their records apart. Flow folder and pacing
 * come from LOCVelkrantoTexts, for example 100 for queryInterval, as no constant here hides them.
 */
#pragma once

#include "localctp/api/velkranto/ThostFtdcTraderApi.h"
#include "localctp/velkranto/LOCVelkrantoTexts.h"

// A forward declaration is enough for the alias Spi, and LOCKivSpiObject.h itself includes this
// header.
class LOCKivSpiObject;

// Vendor values of the adapter for the maker's domestic trader API (earlier
// header generation, records with the suffix VKT).
struct LOCKivTraits : LOCVelkrantoTexts
{
    using Api = velkranto::CThostFtdcTraderApi;
    using SpiBase = velkranto::CThostFtdcTraderSpiVKT;
    using Spi = LOCKivSpiObject;
    using Factory = velkranto::CreateFtdcTraderApiFunc;
    // Asks the API to carry on its streams from where the last connection left off, not from the
    // start of the day.
    static constexpr velkranto::THOST_TE_RESUME_TYPE resumeType = velkranto::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "velkranto";
    using RspInfoField = velkranto::CThostFtdcRspInfoField;
    using RspAuthenticateField = velkranto::CThostFtdcRspAuthenticateFieldVKT;
    using RspUserLoginField = velkranto::CThostFtdcRspUserLoginFieldVKT;
    using InvestorField = velkranto::CThostFtdcInvestorFieldVKT;
    using SettlementInfoField = velkranto::CThostFtdcSettlementInfoFieldVKT;
    using SettlementInfoConfirmField = velkranto::CThostFtdcSettlementInfoConfirmFieldVKT;
    using BrokerTradingParamsField = velkranto::CThostFtdcBrokerTradingParamsField;
    using TradingAccountField = velkranto::CThostFtdcTradingAccountFieldVKT;
    using InstrumentMarginRateField = velkranto::CThostFtdcInstrumentMarginRateFieldVKT;
    using InstrumentCommissionRateField = velkranto::CThostFtdcInstrumentCommissionRateField;
    using OrderField = velkranto::CThostFtdcOrderFieldVKT;
    using TradeField = velkranto::CThostFtdcTradeFieldVKT;
    using InvestorPositionField = velkranto::CThostFtdcInvestorPositionFieldVKT;
    using InputOrderField = velkranto::CThostFtdcInputOrderFieldVKT;
    using InputOrderActionField = velkranto::CThostFtdcInputOrderActionFieldVKT;
    using OrderActionField = velkranto::CThostFtdcOrderActionFieldVKT;
    static constexpr const char *spiClassName = "LOCKivSpiObject";
    static constexpr const char *tradeRecordName = "CThostFtdcTradeFieldVKT";
    // Tied to tradeRecordName, like the next one, so that a renamed record is changed in one
    // place.
    static constexpr const char *loggingInTradeRecordName = tradeRecordName;
    static constexpr const char *heldTradeRecordName = tradeRecordName;
    static constexpr const char *heldFillLine = "vkt AAAAAA";
    static constexpr bool fillsPrepended = true;
    static constexpr bool instrumentIdWithExchange = false;
    static constexpr bool queriesInstruments = false;
    static constexpr bool logsLoginOnInvestor = false;
    static constexpr bool logsRequestValues = true;
};
