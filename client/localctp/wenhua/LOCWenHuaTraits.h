#pragma once

#include "localctp/api/wenhua/ThostFtdcTraderApi.h"
#include "localctp/family/LOCCTPVendorTexts.h"

class LOCWenHuaSpiObject;

inline constexpr char kWenHuaVendorName[] = "文华";

// Vendor values of the adapter for the WH (文华) trader API; kind 6, server
// category "WH". Records of the 81-character instrument generation. The
// broker takes the login with its credentials alone, wants the investor
// named in every account query and the exchange of an instrument in orders
// and margin-rate queries. The rest of its behaviour is the family's default,
// which is the CYD adapter's: fills appended, replayed without a line before
// them, no quiet waits in the login chain.
struct LOCWenHuaTraits : LOCCTPVendorTexts<kWenHuaVendorName>
{
    using Api = wenhua::CThostFtdcTraderApi;
    using SpiBase = wenhua::CThostFtdcTraderSpiWH;
    using Spi = LOCWenHuaSpiObject;
    using Factory = wenhua::CreateFtdcTraderApiFunc;
    static constexpr wenhua::THOST_TE_RESUME_TYPE resumeType = wenhua::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "wenhua";
    static constexpr const char *flowFolder = "WHDIR";
    using RspInfoField = wenhua::CThostFtdcRspInfoField;
    using RspAuthenticateField = wenhua::CThostFtdcRspAuthenticateFieldWH;
    using RspUserLoginField = wenhua::CThostFtdcRspUserLoginFieldWH;
    using InvestorField = wenhua::CThostFtdcInvestorFieldWH;
    using SettlementInfoField = wenhua::CThostFtdcSettlementInfoFieldWH;
    using SettlementInfoConfirmField = wenhua::CThostFtdcSettlementInfoConfirmFieldWH;
    using BrokerTradingParamsField = wenhua::CThostFtdcBrokerTradingParamsField;
    using TradingAccountField = wenhua::CThostFtdcTradingAccountFieldWH;
    using InstrumentMarginRateField = wenhua::CThostFtdcInstrumentMarginRateFieldWH;
    using InstrumentCommissionRateField = wenhua::CThostFtdcInstrumentCommissionRateFieldWH;
    using OrderField = wenhua::CThostFtdcOrderFieldWH;
    using TradeField = wenhua::CThostFtdcTradeFieldWH;
    using InvestorPositionField = wenhua::CThostFtdcInvestorPositionFieldWH;
    using InputOrderField = wenhua::CThostFtdcInputOrderFieldWH;
    using InputOrderActionField = wenhua::CThostFtdcInputOrderActionFieldWH;
    using OrderActionField = wenhua::CThostFtdcOrderActionFieldWH;
    static constexpr const char *spiClassName = "LOCWenHuaSpiObject";
    static constexpr const char *tradeRecordName = "CThostFtdcTradeFieldWH";
    static constexpr const char *loggingInTradeRecordName = tradeRecordName;
    static constexpr const char *heldTradeRecordName = tradeRecordName;
    // Every investor answer logs the plain line, without the vendor's name.
    static constexpr const char *investorAnswer = "服务器登录成功";
    static constexpr bool instrumentIdWithExchange = false;
    static constexpr bool queriesInstruments = false;
    static constexpr bool logsLoginOnInvestor = true;
    static constexpr bool logsRequestValues = true;
    static constexpr bool loginRefusalCarriesErrorId = true;
    static constexpr bool loginCarriesOnlyCredentials = true;
    static constexpr bool queriesNameOwnInvestor = true;
    static constexpr bool sendsInstrumentExchange = true;
    // Neither address goes into the login, so neither is looked up.
    static constexpr bool sendsClientAddress = false;
    static constexpr int quietMs = 500;
    static constexpr int orderInsertInterval = 200;
    static constexpr int queryInterval = 400;
};
