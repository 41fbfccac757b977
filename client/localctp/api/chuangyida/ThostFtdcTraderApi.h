#pragma once

// Trader API of the CYD (创易达) broker (Spi and records with the suffix
// CYD). The vendor
// library exports one C function, CreateFtdcTraderApi, found by name at run
// time; include this header in any number of translation units together with
// other vendors' headers: everything lives in the vendor's namespace.
//
// Contract of the library: every Spi callback of one API object runs on one
// thread of that object, one at a time; records passed to a callback are
// valid during the call only; records passed to a request are copied during
// the call. After RegisterSpi(nullptr) (also from inside a callback) and
// Release no callback arrives. Requests return 0 when sent, -1 when the front
// is not connected.

#include "ThostFtdcUserApiStruct.h"

namespace chuangyida {

class CThostFtdcTraderSpiCYD
{
public:
    virtual void OnFrontConnected() {}
    // nReason 0x1001: the connection to the front was lost
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }

    virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspOrderInsert(CThostFtdcInputOrderFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryInvestor(CThostFtdcInvestorFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryInstrument(CThostFtdcInstrumentFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderFieldCYD*) {}
    virtual void OnRtnTrade(CThostFtdcTradeFieldCYD*) {}
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderFieldCYD*, CThostFtdcRspInfoFieldCYD*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionFieldCYD*, CThostFtdcRspInfoFieldCYD*) {}
    virtual void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryExchange(CThostFtdcExchangeFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryProduct(CThostFtdcProductFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryDepthMarketData(CThostFtdcDepthMarketDataFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}
    virtual void OnRspQryTradingNotice(CThostFtdcTradingNoticeFieldCYD*, CThostFtdcRspInfoFieldCYD*, int, bool) {}

    virtual ~CThostFtdcTraderSpiCYD() = default;
};

class CThostFtdcTraderApi
{
public:
    // Deletes the object: stops its thread (waiting for a callback in flight
    // unless called from inside one) and closes the connection.
    virtual void Release() = 0;
    // Connects on the API's own thread; returns at once.
    virtual void Init() = 0;
    // The front's trading day ("yyyyMMdd"), empty before the first connection.
    virtual const char* GetTradingDay() = 0;
    // "tcp://host:port"; fronts are tried in the order registered.
    virtual void RegisterFront(char* pszFrontAddress) = 0;
    // nullptr detaches the Spi; from another thread the call waits for a
    // callback in flight to end.
    virtual void RegisterSpi(CThostFtdcTraderSpiCYD* pSpi) = 0;
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateFieldCYD* pReqAuthenticateField, int nRequestID) = 0;
    virtual int ReqUserLogin(CThostFtdcReqUserLoginFieldCYD* pReqUserLoginField, int nRequestID) = 0;
    virtual int ReqOrderInsert(CThostFtdcInputOrderFieldCYD* pInputOrder, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionFieldCYD* pInputOrderAction, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldCYD* pSettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderFieldCYD* pQryOrder, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeFieldCYD* pQryTrade, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionFieldCYD* pQryInvestorPosition, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountFieldCYD* pQryTradingAccount, int nRequestID) = 0;
    virtual int ReqQryInvestor(CThostFtdcQryInvestorFieldCYD* pQryInvestor, int nRequestID) = 0;
    virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateFieldCYD* pQryInstrumentMarginRate, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateFieldCYD* pQryInstrumentCommissionRate, int nRequestID) = 0;
    virtual int ReqQryInstrument(CThostFtdcQryInstrumentFieldCYD* pQryInstrument, int nRequestID) = 0;
    virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoFieldCYD* pQrySettlementInfo, int nRequestID) = 0;
    virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmFieldCYD* pQrySettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsFieldCYD* pQryBrokerTradingParams, int nRequestID) = 0;

protected:
    // Only Release ends the object.
    virtual ~CThostFtdcTraderApi() = default;
};

// The library's only export, an extern "C" function of this type, looked up
// by the name below. pszFlowPath: an existing directory ending in "/" where
// the API keeps its flow files (private-topic resume point).
using CreateFtdcTraderApiFunc = CThostFtdcTraderApi* (*)(const char* pszFlowPath);
inline constexpr const char* kCreateFtdcTraderApiSymbol = "CreateFtdcTraderApi";

} // namespace chuangyida
