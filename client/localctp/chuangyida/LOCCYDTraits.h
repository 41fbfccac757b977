/*
 * Binds the shared LOCCTPSpi and LOCCTPAdapter templates to one vendor at compile time. The type
 * aliases map neutral record names to the vendor's suffixed ones, and the constants select texts,
 * folders, timings and optional behaviour. Everything is static, so no object of the traits is
 * needed.
 */
#pragma once

#include "localctp/api/chuangyida/ThostFtdcTraderApi.h"
#include "localctp/family/LOCCTPVendorTexts.h"

// A forward declaration is enough for the alias below; including the class's header would be
// circular, since that header includes this one.
class LOCCYDSpiObject;

// A named array, because a string literal cannot be a template argument; inline gives it one
// address, so the base class is the same type in every source.
inline constexpr char kCYDVendorName[] = "创易达";

// Vendor values of the adapter for the CYD (创易达) trader API; kind 5,
// server category "CYD". Records of the 81-character instrument generation.
struct LOCCYDTraits : LOCCTPVendorTexts<kCYDVendorName>
{
    using Api = chuangyida::CThostFtdcTraderApi;
    using SpiBase = chuangyida::CThostFtdcTraderSpiCYD;
    using Spi = LOCCYDSpiObject;
    using Factory = chuangyida::CreateFtdcTraderApiFunc;
    // Resuming relies on the flow files kept by the API, so losing them loses the resume point.
    static constexpr chuangyida::THOST_TE_RESUME_TYPE resumeType = chuangyida::THOST_TERT_RESUME;
    // As the folder given to CTPLibraryLoader, it leads to
    // localctplib/chuangyida/thosttraderapi_se.so beside the program.
    static constexpr const char *vendorFolder = "chuangyida";
    static constexpr const char *flowFolder = "CYDDIR";
    using RspInfoField = chuangyida::CThostFtdcRspInfoFieldCYD;
    using RspAuthenticateField = chuangyida::CThostFtdcRspAuthenticateFieldCYD;
    using RspUserLoginField = chuangyida::CThostFtdcRspUserLoginFieldCYD;
    using InvestorField = chuangyida::CThostFtdcInvestorFieldCYD;
    using SettlementInfoField = chuangyida::CThostFtdcSettlementInfoFieldCYD;
    using SettlementInfoConfirmField = chuangyida::CThostFtdcSettlementInfoConfirmFieldCYD;
    using BrokerTradingParamsField = chuangyida::CThostFtdcBrokerTradingParamsFieldCYD;
    using TradingAccountField = chuangyida::CThostFtdcTradingAccountFieldCYD;
    using InstrumentMarginRateField = chuangyida::CThostFtdcInstrumentMarginRateFieldCYD;
    using InstrumentCommissionRateField = chuangyida::CThostFtdcInstrumentCommissionRateFieldCYD;
    using OrderField = chuangyida::CThostFtdcOrderFieldCYD;
    using TradeField = chuangyida::CThostFtdcTradeFieldCYD;
    using InvestorPositionField = chuangyida::CThostFtdcInvestorPositionFieldCYD;
    using InputOrderField = chuangyida::CThostFtdcInputOrderFieldCYD;
    using InputOrderActionField = chuangyida::CThostFtdcInputOrderActionFieldCYD;
    using OrderActionField = chuangyida::CThostFtdcOrderActionFieldCYD;
    static constexpr const char *spiClassName = "LOCCYDSpiObject";
    static constexpr const char *tradeRecordName = "CThostFtdcTradeFieldCYD";
    static constexpr const char *loggingInTradeRecordName = "CThostFtdcTradeFieldCYD";
    static constexpr const char *heldTradeRecordName = "CThostFtdcTradeFieldCYD";
    static constexpr const char *heldFillLine = "CYD AAAAAA";
    static constexpr bool instrumentIdWithExchange = false;
    static constexpr bool queriesInstruments = false;
    static constexpr bool logsLoginOnInvestor = true;
    static constexpr bool logsRequestValues = true;
    static constexpr bool loginRefusalCarriesErrorId = true;
    static constexpr int quietMs = 500;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 300;
};
