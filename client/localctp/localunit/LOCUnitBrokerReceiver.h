#pragma once

#include "localctp/localunit/LOCTraderCallbackBase.h"

class LOCTradeCommandRspBase;
class LOCTradingDayKeeper;
class LOCUnitCommandSink;
class LOCUnitLifecycle;
class LOCUnitLoginIntake;

// The broker's answers and returns as a trading unit receives them from its
// adapter, which is handed this part: each becomes a command on the unit's
// queue (an answer at the front, behind the answers before it, unless it
// waits behind a change of the day; the order list's answer and a return
// at the back, behind the returns before them), which the unit's thread
// applies; only the login's answer is taken on the calling thread
// (LOCUnitLoginIntake).
//
// Threads: the broker API's threads (the login thread for onRspUserLogin);
// marketDayMoved the GUI thread.
class LOCUnitBrokerReceiver : public LOCTraderCallbackBase
{
public:
    // Where what comes goes: the login's answer to the login intake,
    // everything else to the unit's queue (commands); the state tells
    // whether an answer is still awaited, the day keeper whether it waits
    // behind a change of the day.
    struct Parts
    {
        LOCUnitLifecycle &lifecycle;
        LOCUnitCommandSink &commands;
        LOCUnitLoginIntake &login;
        LOCTradingDayKeeper &dayKeeper;
    };

    explicit LOCUnitBrokerReceiver(const Parts &parts);

    void onRspUserLogin(LOCCTPObjectBase *ctpObject, int sessionId, int frontId, int maxOrderRef,
                        LOCLoginAccountInfo info, int errorId) override;
    void onFrontDisconnected(LOCCTPObjectBase *ctpObject, int reason) override;
    void onRspSettlementInfoConfirm(LOCCTPObjectBase *ctpObject, LOCSettlementInfoConfirm confirm,
                                    int errorId, QString errorMsg) override;
    void onRspQrySettlementInfo(LOCCTPObjectBase *ctpObject, LOCSettlementInfo info, int errorId,
                                QString errorMsg) override;
    void onRspQryTradingAccount(LOCCTPObjectBase *ctpObject, LOCTradingAccountModel tradingAccount,
                                int errorId, QString errorMsg) override;
    void onRspQryInvestorPosition(LOCCTPObjectBase *ctpObject, LOCAccountBook::MergedPositions positions,
                                  int errorId, QString errorMsg) override;
    void onRspQryInstrumentMarginRate(LOCCTPObjectBase *ctpObject,
                                      LOCInstrumentMarginRateModel marginRate, int errorId,
                                      QString errorMsg) override;
    void OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *ctpObject,
                                          LOCInstrumentCommissionRateModel commissionRate,
                                          int errorId, QString errorMsg) override;
    void onRtnErrOrder(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                       LOCRtnErrOrderType errType, int errorId, QString errorMsg) override;
    void onRtnOrderCancel(LOCCTPObjectBase *ctpObject, const LOCOrderModel order) override;
    void onRtnOrder(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                    LOCOrderModelChangeType changeType) override;
    void onRtnPosition(LOCCTPObjectBase *ctpObject, const LOCInvestorPositionModel position,
                       LOCPositionModelChangeType changeType) override;
    void onRtnTrade(LOCCTPObjectBase *ctpObject, const LOCTradeModel trade) override;
    void onRtnErrCancel(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                        LOCRtnErrOrderType errType, int errorId, QString errorMsg) override;
    void onRspQryOrder(LOCCTPObjectBase *ctpObject, LOCAccountBook::MergedOrders orders, int errorId,
                       QString errorMsg) override;
    void onTradingDayChanged(LOCCTPObjectBase *ctpObject, QString tradingDay) override;
    // The market-data side's trading day (yyyyMMdd) moved on (the GUI
    // thread): a prompt to ask the broker whether the account's day did,
    // queued whatever the unit's state.
    void marketDayMoved(const QString &tradingDay);

private:
    // An answer of the broker API's thread, stamped with the request it
    // answers and its error, queued for the unit's thread.
    void queueAnswer(LOCTradeCommandRspBase *command, int errorId, const QString &errorMsg);

    // Whether the unit runs; logged with the text when it does not.
    bool answerAwaited(const char *idleText) const;

    const Parts parts;
};
