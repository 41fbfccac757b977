/*
 * Gives the broker callbacks of a trading unit empty bodies, so a derived class overrides just the
 * answers it handles and an adapter can call the whole interface.
 */
#include "localctp/localunit/LOCTraderCallbackBase.h"

// Every default drops the answer; the by-value records go with the call.

LOCTraderCallbackBase::~LOCTraderCallbackBase() = default;

// The three leading ints are sessionId, frontId and maxOrderRef, in that order; a call that swaps
// two of them still compiles.
void LOCTraderCallbackBase::onRspUserLogin(LOCCTPObjectBase *, int, int, int, LOCLoginAccountInfo,
                                           int)
{
}

void LOCTraderCallbackBase::onFrontDisconnected(LOCCTPObjectBase *, int) {}

void LOCTraderCallbackBase::onRspSettlementInfoConfirm(LOCCTPObjectBase *, LOCSettlementInfoConfirm,
                                                       int, QString)
{
}

void LOCTraderCallbackBase::onRspQrySettlementInfo(LOCCTPObjectBase *, LOCSettlementInfo, int,
                                                   QString)
{
}

// Unlike the other settlement answers this carries no errorId, so an override can't learn of a
// failure from its arguments.
void LOCTraderCallbackBase::onRspQrySettlementInfoConfirm(LOCCTPObjectBase *, LOCSettlementInfo,
                                                          LOCSettlementInfoConfirm)
{
}

// An override must check errorId before using the record: AnswerNotTaken (-100) marks funds that
// are not the account's for its day.
void LOCTraderCallbackBase::onRspQryTradingAccount(LOCCTPObjectBase *, LOCTradingAccountModel, int,
                                                   QString)
{
}

void LOCTraderCallbackBase::onRspQryInvestorPosition(LOCCTPObjectBase *, LOCAccountBook::MergedPositions, int, QString)
{
}

void LOCTraderCallbackBase::onRspQryInstrumentMarginRate(LOCCTPObjectBase *,
                                                         LOCInstrumentMarginRateModel, int, QString)
{
}

// The name starts with a capital O; an override spelled "onRsp..." would declare a new function
// and leave this empty body answering.
void LOCTraderCallbackBase::OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *,
                                                             LOCInstrumentCommissionRateModel, int,
                                                             QString)
{
}

void LOCTraderCallbackBase::onRspQryOrder(LOCCTPObjectBase *, LOCAccountBook::MergedOrders, int, QString) {}

void LOCTraderCallbackBase::onRspQryTrade(LOCCTPObjectBase *, QList<LOCTradeModel>, int, QString) {}

// Top-level const on a by-value parameter is not part of the signature, so an override may drop
// it, for instance to move the order into a command.
void LOCTraderCallbackBase::onRtnErrOrder(LOCCTPObjectBase *, const LOCOrderModel,
                                          LOCRtnErrOrderType, int, QString)
{
}

void LOCTraderCallbackBase::onRtnOrderCancel(LOCCTPObjectBase *, const LOCOrderModel) {}

void LOCTraderCallbackBase::onRtnOrder(LOCCTPObjectBase *, const LOCOrderModel,
                                       LOCOrderModelChangeType)
{
}

void LOCTraderCallbackBase::onRtnPosition(LOCCTPObjectBase *, const LOCInvestorPositionModel,
                                          LOCPositionModelChangeType)
{
}

void LOCTraderCallbackBase::onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel) {}

void LOCTraderCallbackBase::onRtnErrCancel(LOCCTPObjectBase *, const LOCOrderModel,
                                           LOCRtnErrOrderType, int, QString)
{
}

// An override must keep this ahead of the return that follows it, which already belongs to the new
// day.
void LOCTraderCallbackBase::onTradingDayChanged(LOCCTPObjectBase *, QString) {}
