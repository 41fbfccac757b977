#pragma once

// Trader API of the maker's domestic broker (earlier generation, Spi and
// records with the suffix VKT). The vendor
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

namespace velkranto {

class CThostFtdcTraderSpiVKT
{
public:
    virtual void OnFrontConnected() {}
    // nReason 0x1001: the connection to the front was lost
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }

    virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspOrderInsert(CThostFtdcInputOrderFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInvestor(CThostFtdcInvestorFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQryInstrument(CThostFtdcInstrumentFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldVKT*, CThostFtdcRspInfoField*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderFieldVKT*) {}
    virtual void OnRtnTrade(CThostFtdcTradeFieldVKT*) {}
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderFieldVKT*, CThostFtdcRspInfoField*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionFieldVKT*, CThostFtdcRspInfoField*) {}
    virtual void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField*, CThostFtdcRspInfoField*, int, bool) {}

    virtual ~CThostFtdcTraderSpiVKT() = default;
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
    virtual void RegisterSpi(CThostFtdcTraderSpiVKT* pSpi) = 0;
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateFieldVKT* pReqAuthenticateField, int nRequestID) = 0;
    virtual int ReqUserLogin(CThostFtdcReqUserLoginFieldVKT* pReqUserLoginField, int nRequestID) = 0;
    virtual int ReqOrderInsert(CThostFtdcInputOrderFieldVKT* pInputOrder, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionFieldVKT* pInputOrderAction, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldVKT* pSettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderFieldVKT* pQryOrder, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeFieldVKT* pQryTrade, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionFieldVKT* pQryInvestorPosition, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountFieldVKT* pQryTradingAccount, int nRequestID) = 0;
    virtual int ReqQryInvestor(CThostFtdcQryInvestorFieldVKT* pQryInvestor, int nRequestID) = 0;
    virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateFieldVKT* pQryInstrumentMarginRate, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateFieldVKT* pQryInstrumentCommissionRate, int nRequestID) = 0;
    virtual int ReqQryInstrument(CThostFtdcQryInstrumentFieldVKT* pQryInstrument, int nRequestID) = 0;
    virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoFieldVKT* pQrySettlementInfo, int nRequestID) = 0;
    virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmFieldVKT* pQrySettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsFieldVKT* pQryBrokerTradingParams, int nRequestID) = 0;

protected:
    // Only Release ends the object.
    virtual ~CThostFtdcTraderApi() = default;
};

// The library's only export, an extern "C" function of this type, looked up
// by the name below. pszFlowPath: an existing directory ending in "/" where
// the API keeps its flow files (private-topic resume point).
using CreateFtdcTraderApiFunc = CThostFtdcTraderApi* (*)(const char* pszFlowPath);
inline constexpr const char* kCreateFtdcTraderApiSymbol = "CreateFtdcTraderApi";

} // namespace velkranto
