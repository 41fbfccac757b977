/*
 * Gives the shared adapter templates what they need to know of this trader API at compile time:
 * its record types, folder names, log texts and switches. There is no object and no state;
 * LOCCTPAdapter and LOCCTPSpi take the struct as their template argument. A constant set here
 * hides one of the same name in the base, and what is not set here comes from the base.
 */
#pragma once

#include "localctp/api/ronghang/ThostFtdcTraderApi.h"
#include "localctp/family/LOCCTPQuietChainVendor.h"

// Named only: the header that defines it includes this one, so an include here would be circular.
class LOCRongHangSpiObject;

// A named array, because a string literal cannot be a template argument; inline makes it the same
// object in every source, so the base is one type everywhere.
inline constexpr char kRongHangVendorName[] = "融航";

// Vendor values of the adapter for the RH (融航) trader API; kind 3, server
// category "RH". Records of the 31-character instrument generation; the login
// request carries no client address, and the login chain waits for a quiet
// moment as QS does.
struct LOCRongHangTraits : LOCCTPQuietChainVendor<kRongHangVendorName>
{
    using Api = ronghang::CThostFtdcTraderApi;
    using SpiBase = ronghang::CThostFtdcTraderSpiRH;
    using Spi = LOCRongHangSpiObject;
    using Factory = ronghang::CreateFtdcTraderApiFunc;
    static constexpr ronghang::THOST_TE_RESUME_TYPE resumeType = ronghang::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "ronghang";
    static constexpr const char *flowFolder = "RHDIR";
    using RspInfoField = ronghang::CThostFtdcRspInfoFieldRH;
    using RspAuthenticateField = ronghang::CThostFtdcRspAuthenticateFieldRH;
    using RspUserLoginField = ronghang::CThostFtdcRspUserLoginFieldRH;
    using InvestorField = ronghang::CThostFtdcInvestorFieldRH;
    using SettlementInfoField = ronghang::CThostFtdcSettlementInfoFieldRH;
    using SettlementInfoConfirmField = ronghang::CThostFtdcSettlementInfoConfirmFieldRH;
    using BrokerTradingParamsField = ronghang::CThostFtdcBrokerTradingParamsFieldRH;
    using TradingAccountField = ronghang::CThostFtdcTradingAccountFieldRH;
    using InstrumentMarginRateField = ronghang::CThostFtdcInstrumentMarginRateFieldRH;
    using InstrumentCommissionRateField = ronghang::CThostFtdcInstrumentCommissionRateFieldRH;
    using OrderField = ronghang::CThostFtdcOrderFieldRH;
    using TradeField = ronghang::CThostFtdcTradeFieldRH;
    using InvestorPositionField = ronghang::CThostFtdcInvestorPositionFieldRH;
    using InputOrderField = ronghang::CThostFtdcInputOrderFieldRH;
    using InputOrderActionField = ronghang::CThostFtdcInputOrderActionFieldRH;
    using OrderActionField = ronghang::CThostFtdcOrderActionFieldRH;
    static constexpr const char *spiClassName = "LOCRongHangSpiObject";
    static constexpr const char *tradeRecordName = "CThostFtdcTradeFieldRH";
    static constexpr const char *heldTradeRecordName = "CThostFtdcTradeFieldVKT";
    static constexpr const char *investorAnswer = "查询投资者响应成功";
    static constexpr const char *libraryLoadFailed = "融航CTP的dll加载失败:%1";
    // Goes with the %1 in libraryLoadFailed, the place for the reason; change the two together.
    static constexpr bool loadFailureTextHasReason = true;
    static constexpr bool postLoginEndLines = false;
    static constexpr bool sendsClientAddress = false;
};
