/*
 * Describes the QS API to the shared spi and adapter templates at compile time. The aliases give
 * the vendor's record types neutral names, so shared code can write TradeField for whichever API
 * it is compiled with, and the constants supply names and switches. It holds no state and needs no
 * instance.
 */
#pragma once

#include "localctp/api/quanshang/ThostFtdcTraderApi.h"
#include "localctp/family/LOCCTPQuietChainVendor.h"

// A declaration is enough for the alias below. Including the spi's header instead would make a
// cycle, as that header includes this one.
class LOCQuanShangSpiObject;

// A named array because a string literal cannot be a template argument. Being inline, it is one
// object in every source, so the base class is the same type everywhere.
inline constexpr char kQuanShangVendorName[] = "券商";

// Vendor values of the adapter for the QS (券商) trader API; kind 2, server
// category "QS". Records of the 81-character instrument generation; the login
// chain waits for a quiet moment before the broker trading parameters and
// before the confirmation query.
struct LOCQuanShangTraits : LOCCTPQuietChainVendor<kQuanShangVendorName>
{
    using Api = quanshang::CThostFtdcTraderApi;
    using SpiBase = quanshang::CThostFtdcTraderSpiQS;
    using Spi = LOCQuanShangSpiObject;
    using Factory = quanshang::CreateFtdcTraderApiFunc;
    // The enum belongs to the quanshang namespace, so another vendor's resume type does not
    // convert to it.
    static constexpr quanshang::THOST_TE_RESUME_TYPE resumeType = quanshang::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "quanshang";
    static constexpr const char *flowFolder = "QSDIR";
    using RspInfoField = quanshang::CThostFtdcRspInfoFieldQS;
    using RspAuthenticateField = quanshang::CThostFtdcRspAuthenticateFieldQS;
    using RspUserLoginField = quanshang::CThostFtdcRspUserLoginFieldQS;
    using InvestorField = quanshang::CThostFtdcInvestorFieldQS;
    using SettlementInfoField = quanshang::CThostFtdcSettlementInfoFieldQS;
    using SettlementInfoConfirmField = quanshang::CThostFtdcSettlementInfoConfirmFieldQS;
    using BrokerTradingParamsField = quanshang::CThostFtdcBrokerTradingParamsFieldQS;
    using TradingAccountField = quanshang::CThostFtdcTradingAccountFieldQS;
    using InstrumentMarginRateField = quanshang::CThostFtdcInstrumentMarginRateFieldQS;
    using InstrumentCommissionRateField = quanshang::CThostFtdcInstrumentCommissionRateFieldQS;
    using OrderField = quanshang::CThostFtdcOrderFieldQS;
    using TradeField = quanshang::CThostFtdcTradeFieldQS;
    using InvestorPositionField = quanshang::CThostFtdcInvestorPositionFieldQS;
    using InputOrderField = quanshang::CThostFtdcInputOrderFieldQS;
    using InputOrderActionField = quanshang::CThostFtdcInputOrderActionFieldQS;
    using OrderActionField = quanshang::CThostFtdcOrderActionFieldQS;
    static constexpr const char *spiClassName = "LOCQuanShangSpiObject";
    static constexpr const char *tradeRecordName = "CThostFtdcTradeFieldQS";
    // The same record as tradeRecordName for this vendor; a change of the trade record's name
    // concerns both.
    static constexpr const char *heldTradeRecordName = "CThostFtdcTradeFieldQS";
    static constexpr const char *investorAnswer = "服务器登录成功";
    // An authentication answer fails only by its error record.
    static constexpr bool authenticationNeedsRecord = false;
    static constexpr bool confirmReRunsStatement = true;
    static constexpr bool stopLineBeforeTrades = false;
    static constexpr bool sendsCommissionQuery = false;
};
