/*
 * Gives the shared adapter and callback templates their compile-time view of one trader API:
 * neutral type names mapped to the records of the jieyisi namespace, plus constants that switch
 * behaviour. Log texts and default switches come from LOCCTPVendorTexts, and a constant declared
 * here under the same name hides the inherited one. The struct holds no state and serves as a
 * template argument.
 */
#pragma once

#include "localctp/api/jieyisi/ThostFtdcTraderApi.h"
#include "localctp/family/LOCCTPVendorTexts.h"

// Declared only, since the header that defines it includes this one; the Spi alias needs no more
// than the name.
class LOCJieYiSiSpiObject;

// Inline gives the array one address in the whole program, so
// LOCCTPVendorTexts<kJieYiSiVendorName> is the same type in every source.
inline constexpr char kJieYiSiVendorName[] = "杰宜斯";

// Vendor values of the adapter for the JYS (杰宜斯) trader API; kind 4,
// server category "JYS". Records of the 31-character instrument generation,
// whose login record holds 15 characters of the client IP address.
struct LOCJieYiSiTraits : LOCCTPVendorTexts<kJieYiSiVendorName>
{
    using Api = jieyisi::CThostFtdcTraderApi;
    using SpiBase = jieyisi::CThostFtdcTraderSpiJYS;
    using Spi = LOCJieYiSiSpiObject;
    using Factory = jieyisi::CreateFtdcTraderApiFunc;
    static constexpr jieyisi::THOST_TE_RESUME_TYPE resumeType = jieyisi::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "jieyisi";
    static constexpr const char *flowFolder = "JYSDIR";
    using RspInfoField = jieyisi::CThostFtdcRspInfoFieldJYS;
    using RspAuthenticateField = jieyisi::CThostFtdcRspAuthenticateFieldJYS;
    using RspUserLoginField = jieyisi::CThostFtdcRspUserLoginFieldJYS;
    using InvestorField = jieyisi::CThostFtdcInvestorFieldJYS;
    using SettlementInfoField = jieyisi::CThostFtdcSettlementInfoFieldJYS;
    using SettlementInfoConfirmField = jieyisi::CThostFtdcSettlementInfoConfirmFieldJYS;
    using BrokerTradingParamsField = jieyisi::CThostFtdcBrokerTradingParamsFieldJYS;
    using TradingAccountField = jieyisi::CThostFtdcTradingAccountFieldJYS;
    using InstrumentMarginRateField = jieyisi::CThostFtdcInstrumentMarginRateFieldJYS;
    using InstrumentCommissionRateField = jieyisi::CThostFtdcInstrumentCommissionRateFieldJYS;
    using OrderField = jieyisi::CThostFtdcOrderFieldJYS;
    using TradeField = jieyisi::CThostFtdcTradeFieldJYS;
    using InvestorPositionField = jieyisi::CThostFtdcInvestorPositionFieldJYS;
    using InputOrderField = jieyisi::CThostFtdcInputOrderFieldJYS;
    using InputOrderActionField = jieyisi::CThostFtdcInputOrderActionFieldJYS;
    using OrderActionField = jieyisi::CThostFtdcOrderActionFieldJYS;
    static constexpr const char *spiClassName = "LOCJieYiSiSpiObject";
    static constexpr const char *tradeRecordName = "CThostFtdcTradeFieldJYS";
    static constexpr const char *loggingInTradeRecordName = "CThostFtdcTradeFieldVKT";
    static constexpr const char *heldTradeRecordName = "CThostFtdcTradeFieldJYS";
    // This and the next line hide inherited values that are true.
    static constexpr bool logsFillValid = false;
    static constexpr bool touchedOrdersKept = false;
    // From here on LOCCTPVendorTexts has no default to fall back on, so removing one of these
    // leaves the name undeclared.
    static constexpr bool instrumentIdWithExchange = false;
    static constexpr bool queriesInstruments = false;
    static constexpr bool logsLoginOnInvestor = true;
    static constexpr bool logsRequestValues = true;
    static constexpr bool loginRefusalCarriesErrorId = false;
    static constexpr int quietMs = 1200;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 1200;
};
