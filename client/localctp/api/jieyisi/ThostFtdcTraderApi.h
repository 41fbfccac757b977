#pragma once

// Trader API of the JYS (杰宜斯) broker (Spi and records with the suffix
// JYS). The vendor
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

namespace jieyisi {

class CThostFtdcTraderSpiJYS
{
public:
    virtual void OnFrontConnected() {}
    // nReason 0x1001: the connection to the front was lost
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }

    virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspOrderInsert(CThostFtdcInputOrderFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryInvestor(CThostFtdcInvestorFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQryInstrument(CThostFtdcInstrumentFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderFieldJYS*) {}
    virtual void OnRtnTrade(CThostFtdcTradeFieldJYS*) {}
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderFieldJYS*, CThostFtdcRspInfoFieldJYS*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionFieldJYS*, CThostFtdcRspInfoFieldJYS*) {}
    virtual void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsFieldJYS*, CThostFtdcRspInfoFieldJYS*, int, bool) {}

    virtual ~CThostFtdcTraderSpiJYS() = default;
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
    virtual void RegisterSpi(CThostFtdcTraderSpiJYS* pSpi) = 0;
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateFieldJYS* pReqAuthenticateField, int nRequestID) = 0;
    virtual int ReqUserLogin(CThostFtdcReqUserLoginFieldJYS* pReqUserLoginField, int nRequestID) = 0;
    virtual int ReqOrderInsert(CThostFtdcInputOrderFieldJYS* pInputOrder, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionFieldJYS* pInputOrderAction, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldJYS* pSettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderFieldJYS* pQryOrder, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeFieldJYS* pQryTrade, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionFieldJYS* pQryInvestorPosition, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountFieldJYS* pQryTradingAccount, int nRequestID) = 0;
    virtual int ReqQryInvestor(CThostFtdcQryInvestorFieldJYS* pQryInvestor, int nRequestID) = 0;
    virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateFieldJYS* pQryInstrumentMarginRate, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateFieldJYS* pQryInstrumentCommissionRate, int nRequestID) = 0;
    virtual int ReqQryInstrument(CThostFtdcQryInstrumentFieldJYS* pQryInstrument, int nRequestID) = 0;
    virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoFieldJYS* pQrySettlementInfo, int nRequestID) = 0;
    virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmFieldJYS* pQrySettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsFieldJYS* pQryBrokerTradingParams, int nRequestID) = 0;

protected:
    // Only Release ends the object.
    virtual ~CThostFtdcTraderApi() = default;
};

// The library's only export, an extern "C" function of this type, looked up
// by the name below. pszFlowPath: an existing directory ending in "/" where
// the API keeps its flow files (private-topic resume point).
using CreateFtdcTraderApiFunc = CThostFtdcTraderApi* (*)(const char* pszFlowPath);
inline constexpr const char* kCreateFtdcTraderApiSymbol = "CreateFtdcTraderApi";

} // namespace jieyisi
