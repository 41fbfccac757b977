#pragma once

// Trader API of the QS (券商) broker (Spi and records with the suffix
// QS). The vendor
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

namespace quanshang {

class CThostFtdcTraderSpiQS
{
public:
    virtual void OnFrontConnected() {}
    // nReason 0x1001: the connection to the front was lost
    virtual void OnFrontDisconnected(int nReason) { (void)nReason; }

    virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspUserLogin(CThostFtdcRspUserLoginFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspOrderInsert(CThostFtdcInputOrderFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspOrderAction(CThostFtdcInputOrderActionFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryOrder(CThostFtdcOrderFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryTrade(CThostFtdcTradeFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInvestor(CThostFtdcInvestorFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInstrument(CThostFtdcInstrumentFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryNotice(CThostFtdcNoticeFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRtnOrder(CThostFtdcOrderFieldQS*) {}
    virtual void OnRtnTrade(CThostFtdcTradeFieldQS*) {}
    virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderFieldQS*, CThostFtdcRspInfoFieldQS*) {}
    virtual void OnErrRtnOrderAction(CThostFtdcOrderActionFieldQS*, CThostFtdcRspInfoFieldQS*) {}
    virtual void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryExchange(CThostFtdcExchangeFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryProduct(CThostFtdcProductFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryDepthMarketData(CThostFtdcDepthMarketDataFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryTradingNotice(CThostFtdcTradingNoticeFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryTransferBank(CThostFtdcTransferBankFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryExchangeRate(CThostFtdcExchangeRateFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryTradingCode(CThostFtdcTradingCodeFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInvestorPositionCombineDetail(CThostFtdcInvestorPositionDetailFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryCFMMCTradingAccountKey(CThostFtdcTradingCodeFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryEWarrantOffset(CThostFtdcInvestorPositionDetailFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryInvestorProductGroupMargin(CThostFtdcInvestorPositionDetailFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryExchangeMarginRate(CThostFtdcExchangeRateFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryProductExchRate(CThostFtdcExchangeRateFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryAccountregister(CThostFtdcTransferBankFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}
    virtual void OnRspQryContractBank(CThostFtdcTransferBankFieldQS*, CThostFtdcRspInfoFieldQS*, int, bool) {}

    virtual ~CThostFtdcTraderSpiQS() = default;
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
    virtual void RegisterSpi(CThostFtdcTraderSpiQS* pSpi) = 0;
    virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
    virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

    virtual int ReqAuthenticate(CThostFtdcReqAuthenticateFieldQS* pReqAuthenticateField, int nRequestID) = 0;
    virtual int ReqUserLogin(CThostFtdcReqUserLoginFieldQS* pReqUserLoginField, int nRequestID) = 0;
    virtual int ReqOrderInsert(CThostFtdcInputOrderFieldQS* pInputOrder, int nRequestID) = 0;
    virtual int ReqOrderAction(CThostFtdcInputOrderActionFieldQS* pInputOrderAction, int nRequestID) = 0;
    virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmFieldQS* pSettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryOrder(CThostFtdcQryOrderFieldQS* pQryOrder, int nRequestID) = 0;
    virtual int ReqQryTrade(CThostFtdcQryTradeFieldQS* pQryTrade, int nRequestID) = 0;
    virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionFieldQS* pQryInvestorPosition, int nRequestID) = 0;
    virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountFieldQS* pQryTradingAccount, int nRequestID) = 0;
    virtual int ReqQryInvestor(CThostFtdcQryInvestorFieldQS* pQryInvestor, int nRequestID) = 0;
    virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateFieldQS* pQryInstrumentMarginRate, int nRequestID) = 0;
    virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateFieldQS* pQryInstrumentCommissionRate, int nRequestID) = 0;
    virtual int ReqQryInstrument(CThostFtdcQryInstrumentFieldQS* pQryInstrument, int nRequestID) = 0;
    virtual int ReqQryNotice(CThostFtdcQryNoticeFieldQS* pQryNotice, int nRequestID) = 0;
    virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoFieldQS* pQrySettlementInfo, int nRequestID) = 0;
    virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmFieldQS* pQrySettlementInfoConfirm, int nRequestID) = 0;
    virtual int ReqQryBrokerTradingParams(CThostFtdcQryBrokerTradingParamsFieldQS* pQryBrokerTradingParams, int nRequestID) = 0;

protected:
    // Only Release ends the object.
    virtual ~CThostFtdcTraderApi() = default;
};

// The library's only export, an extern "C" function of this type, looked up
// by the name below. pszFlowPath: an existing directory ending in "/" where
// the API keeps its flow files (private-topic resume point).
using CreateFtdcTraderApiFunc = CThostFtdcTraderApi* (*)(const char* pszFlowPath);
inline constexpr const char* kCreateFtdcTraderApiSymbol = "CreateFtdcTraderApi";

} // namespace quanshang
