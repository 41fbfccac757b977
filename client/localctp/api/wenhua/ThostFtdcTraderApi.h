#pragma once

// Trader API of the WH (文华) broker (Spi and records with the suffix
// WH). The vendor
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

namespace wenhua {

class CThostFtdcTraderSpiWH
{
public:
    virtual void OnFrontConnected() {}
    // nReason 0x1001: the connection to the front was lost
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }

    virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspOrderInsert(CThostFtdcInputOrderFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestor(CThostFtdcInvestorFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrument(CThostFtdcInstrumentFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryNotice(CThostFtdcNoticeFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderFieldWH*) {}
    virtual void OnRtnTrade(CThostFtdcTradeFieldWH*) {}
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderFieldWH*, CThostFtdcRspInfoField*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionFieldWH*, CThostFtdcRspInfoField*) {}
    virtual void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryExchange(CThostFtdcExchangeFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryProduct(CThostFtdcProductFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryDepthMarketData(CThostFtdcDepthMarketDataFieldWH*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTradingNotice(CThostFtdcTradingNoticeFieldWH*, CThostFtdcRspInfoField*, int, bool) {}

    virtual ~CThostFtdcTraderSpiWH() = default;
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
    virtual void RegisterSpi(CThostFtdcTraderSpiWH* pSpi) = 0;
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateFieldWH* pReqAuthenticateField, int nRequestID) = 0;
    virtual int ReqUserLogin(CThostFtdcReqUserLoginFieldWH* pReqUserLoginField, int nRequestID) = 0;
    virtual int ReqOrderInsert(CThostFtdcInputOrderFieldWH* pInputOrder, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionFieldWH* pInputOrderAction, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldWH* pSettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderFieldWH* pQryOrder, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeFieldWH* pQryTrade, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionFieldWH* pQryInvestorPosition, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountFieldWH* pQryTradingAccount, int nRequestID) = 0;
    virtual int ReqQryInvestor(CThostFtdcQryInvestorFieldWH* pQryInvestor, int nRequestID) = 0;
    virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateFieldWH* pQryInstrumentMarginRate, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateFieldWH* pQryInstrumentCommissionRate, int nRequestID) = 0;
    virtual int ReqQryInstrument(CThostFtdcQryInstrumentFieldWH* pQryInstrument, int nRequestID) = 0;
    virtual int ReqQryNotice(CThostFtdcQryNoticeFieldWH* pQryNotice, int nRequestID) = 0;
    virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoFieldWH* pQrySettlementInfo, int nRequestID) = 0;
    virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmFieldWH* pQrySettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsFieldWH* pQryBrokerTradingParams, int nRequestID) = 0;

protected:
    // Only Release ends the object.
    virtual ~CThostFtdcTraderApi() = default;
};

// The library's only export, an extern "C" function of this type, looked up
// by the name below. pszFlowPath: an existing directory ending in "/" where
// the API keeps its flow files (private-topic resume point).
using CreateFtdcTraderApiFunc = CThostFtdcTraderApi* (*)(const char* pszFlowPath);
inline constexpr const char* kCreateFtdcTraderApiSymbol = "CreateFtdcTraderApi";

} // namespace wenhua
