#pragma once

#include "localctp/localunit/LOCAccountBook.h"
#include "model/LOCInstrumentCommissionRateModel.h"
#include "model/LOCInstrumentMarginRateModel.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCLoginAccountInfo.h"
#include "model/LOCOrderModel.h"
#include "model/LOCOrderModelChangeType.h"
#include "model/LOCPositionModelChangeType.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>

class LOCCTPObjectBase;

// The broker answers a broker adapter delivers to its trading unit. The
// adapters call these on the broker API's threads; every default ignores the
// answer. An implementation only builds commands and queues them, except
// onRspUserLogin, which is handled on the calling thread. What the adapter
// applied to the account's book (LOCAccountBook) comes as the book took it:
// an order, a fill, a position, an answer of the ready state; a report the
// book refused does not come at all.
class LOCTraderCallbackBase
{
public:
    // The code of a funds or position answer the adapter could not take as
    // the account's (funds of another day or in other currencies only,
    // positions of a day the books left): the broker answered, but not with
    // figures of the account's day.
    static constexpr int AnswerNotTaken = -100;

    virtual ~LOCTraderCallbackBase();

    virtual void onRspUserLogin(LOCCTPObjectBase *ctpObject, int sessionId, int frontId,
                                int maxOrderRef, LOCLoginAccountInfo info, int errorId);
    virtual void onFrontDisconnected(LOCCTPObjectBase *ctpObject, int reason);
    virtual void onRspSettlementInfoConfirm(LOCCTPObjectBase *ctpObject,
                                            LOCSettlementInfoConfirm confirm, int errorId,
                                            QString errorMsg);
    virtual void onRspQrySettlementInfo(LOCCTPObjectBase *ctpObject, LOCSettlementInfo info,
                                        int errorId, QString errorMsg);
    virtual void onRspQrySettlementInfoConfirm(LOCCTPObjectBase *ctpObject, LOCSettlementInfo info,
                                               LOCSettlementInfoConfirm confirm);
    virtual void onRspQryTradingAccount(LOCCTPObjectBase *ctpObject,
                                        LOCTradingAccountModel tradingAccount, int errorId,
                                        QString errorMsg);
    // A position answer of the ready state, as the account's book took it.
    virtual void onRspQryInvestorPosition(LOCCTPObjectBase *ctpObject, LOCAccountBook::MergedPositions positions,
                                          int errorId, QString errorMsg);
    virtual void onRspQryInstrumentMarginRate(LOCCTPObjectBase *ctpObject,
                                              LOCInstrumentMarginRateModel marginRate, int errorId,
                                              QString errorMsg);
    virtual void OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *ctpObject,
                                                  LOCInstrumentCommissionRateModel commissionRate,
                                                  int errorId, QString errorMsg);
    // The order list of the ready state, as the account's book took it.
    virtual void onRspQryOrder(LOCCTPObjectBase *ctpObject, LOCAccountBook::MergedOrders orders, int errorId,
                               QString errorMsg);
    virtual void onRspQryTrade(LOCCTPObjectBase *ctpObject, QList<LOCTradeModel> trades,
                               int errorId, QString errorMsg);
    virtual void onRtnErrOrder(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                               LOCRtnErrOrderType errType, int errorId, QString errorMsg);
    virtual void onRtnOrderCancel(LOCCTPObjectBase *ctpObject, const LOCOrderModel order);
    virtual void onRtnOrder(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                            LOCOrderModelChangeType changeType);
    virtual void onRtnPosition(LOCCTPObjectBase *ctpObject, const LOCInvestorPositionModel position,
                               LOCPositionModelChangeType changeType);
    virtual void onRtnTrade(LOCCTPObjectBase *ctpObject, const LOCTradeModel trade);
    virtual void onRtnErrCancel(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                                LOCRtnErrOrderType errType, int errorId, QString errorMsg);
    // A return of a later trading day than the login's came while the
    // account stays logged in: the adapter has rolled its books to that day
    // (yyyyMMdd) and reports the return after this.
    virtual void onTradingDayChanged(LOCCTPObjectBase *ctpObject, QString tradingDay);

protected:
    LOCTraderCallbackBase() = default;
    LOCTraderCallbackBase(const LOCTraderCallbackBase &) = default;
    LOCTraderCallbackBase &operator=(const LOCTraderCallbackBase &) = default;
};
