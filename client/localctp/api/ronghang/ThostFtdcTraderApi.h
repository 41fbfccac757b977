#pragma once

// Trader API of the RH (融航) broker (Spi and records with the suffix
// RH). The vendor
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

namespace ronghang {

class CThostFtdcTraderSpiRH
{
public:
    virtual void OnFrontConnected() {}
    // nReason 0x1001: the connection to the front was lost
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }

    virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspOrderInsert(CThostFtdcInputOrderFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryInvestor(CThostFtdcInvestorFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQryInstrument(CThostFtdcInstrumentFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderFieldRH*) {}
    virtual void OnRtnTrade(CThostFtdcTradeFieldRH*) {}
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderFieldRH*, CThostFtdcRspInfoFieldRH*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionFieldRH*, CThostFtdcRspInfoFieldRH*) {}
    virtual void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsFieldRH*, CThostFtdcRspInfoFieldRH*, int, bool) {}

    virtual ~CThostFtdcTraderSpiRH() = default;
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
    virtual void RegisterSpi(CThostFtdcTraderSpiRH* pSpi) = 0;
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateFieldRH* pReqAuthenticateField, int nRequestID) = 0;
    virtual int ReqUserLogin(CThostFtdcReqUserLoginFieldRH* pReqUserLoginField, int nRequestID) = 0;
    virtual int ReqOrderInsert(CThostFtdcInputOrderFieldRH* pInputOrder, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionFieldRH* pInputOrderAction, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldRH* pSettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderFieldRH* pQryOrder, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeFieldRH* pQryTrade, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionFieldRH* pQryInvestorPosition, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountFieldRH* pQryTradingAccount, int nRequestID) = 0;
    virtual int ReqQryInvestor(CThostFtdcQryInvestorFieldRH* pQryInvestor, int nRequestID) = 0;
    virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateFieldRH* pQryInstrumentMarginRate, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateFieldRH* pQryInstrumentCommissionRate, int nRequestID) = 0;
    virtual int ReqQryInstrument(CThostFtdcQryInstrumentFieldRH* pQryInstrument, int nRequestID) = 0;
    virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoFieldRH* pQrySettlementInfo, int nRequestID) = 0;
    virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmFieldRH* pQrySettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsFieldRH* pQryBrokerTradingParams, int nRequestID) = 0;

protected:
    // Only Release ends the object.
    virtual ~CThostFtdcTraderApi() = default;
};

// The library's only export, an extern "C" function of this type, looked up
// by the name below. pszFlowPath: an existing directory ending in "/" where
// the API keeps its flow files (private-topic resume point).
using CreateFtdcTraderApiFunc = CThostFtdcTraderApi* (*)(const char* pszFlowPath);
inline constexpr const char* kCreateFtdcTraderApiSymbol = "CreateFtdcTraderApi";

} // namespace ronghang
