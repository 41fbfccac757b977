#pragma once

// Trader API of the maker's overseas broker (current generation). The vendor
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

namespace velkrantoouter {

class CThostFtdcTraderSpi
{
public:
    virtual void OnFrontConnected() {}
    // nReason 0x1001: the connection to the front was lost
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }

    virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestor(CThostFtdcInvestorField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrument(CThostFtdcInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderField*) {}
    virtual void OnRtnTrade(CThostFtdcTradeField*) {}
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) {}
    virtual void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField*, CThostFtdcRspInfoField*, int, bool) {}

    virtual ~CThostFtdcTraderSpi() = default;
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
    virtual void RegisterSpi(CThostFtdcTraderSpi* pSpi) = 0;
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateField* pReqAuthenticateField, int nRequestID) = 0;
    virtual int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
    virtual int ReqOrderInsert(CThostFtdcInputOrderField* pInputOrder, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionField* pInputOrderAction, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pSettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderField* pQryOrder, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeField* pQryTrade, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* pQryInvestorPosition, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* pQryTradingAccount, int nRequestID) = 0;
    virtual int ReqQryInvestor(CThostFtdcQryInvestorField* pQryInvestor, int nRequestID) = 0;
    virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* pQryInstrumentMarginRate, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* pQryInstrumentCommissionRate, int nRequestID) = 0;
    virtual int ReqQryInstrument(CThostFtdcQryInstrumentField* pQryInstrument, int nRequestID) = 0;
    virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* pQrySettlementInfo, int nRequestID) = 0;
    virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmField* pQrySettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsField* pQryBrokerTradingParams, int nRequestID) = 0;

protected:
    // Only Release ends the object.
    virtual ~CThostFtdcTraderApi() = default;
};

// The library's only export, an extern "C" function of this type, looked up
// by the name below. pszFlowPath: an existing directory ending in "/" where
// the API keeps its flow files (private-topic resume point).
using CreateFtdcTraderApiFunc = CThostFtdcTraderApi* (*)(const char* pszFlowPath);
inline constexpr const char* kCreateFtdcTraderApiSymbol = "CreateFtdcTraderApi";

} // namespace velkrantoouter
