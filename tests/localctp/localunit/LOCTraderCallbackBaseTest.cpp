/*
 * Calls handlers of the callback base class through a base reference on a subclass that overrides
 * nothing, passing a null adapter and mostly default-constructed models. It checks no values: a
 * handler that dereferenced the adapter or threw would end the test, and a changed signature would
 * stop it compiling.
 */
#include "localctp/localunit/LOCTraderCallbackBase.h"

#include <gtest/gtest.h>

namespace {

// Stays empty on purpose: an override here would hide the default under test, and a handler made
// pure virtual in the base would make this class impossible to instantiate.
class DefaultCallback : public LOCTraderCallbackBase
{
};

// Every default drops the answer: no call may fail or keep anything, also
// with a null adapter pointer.
TEST(LOCTraderCallbackBaseTest, DefaultsIgnoreEveryCall)
{
    DefaultCallback callback;
    LOCTraderCallbackBase &base = callback;
    LOCOrderModel order;
    order.orderKey = "1|2|3";
    base.onRspUserLogin(nullptr, 1, 2, 3, LOCLoginAccountInfo(), 0);
    base.onFrontDisconnected(nullptr, 0x1001);
    base.onRspSettlementInfoConfirm(nullptr, LOCSettlementInfoConfirm(), 0, "x");
    base.onRspQrySettlementInfo(nullptr, LOCSettlementInfo(), 0, "x");
    base.onRspQrySettlementInfoConfirm(nullptr, LOCSettlementInfo(), LOCSettlementInfoConfirm());
    base.onRspQryTradingAccount(nullptr, LOCTradingAccountModel(), 0, QString());
    base.onRspQryInvestorPosition(nullptr, {LOCInvestorPositionModel()}, 0, QString());
    base.onRspQryInstrumentMarginRate(nullptr, LOCInstrumentMarginRateModel(), 0, QString());
    base.OnRspQryInstrumentCommissionRate(nullptr, LOCInstrumentCommissionRateModel(), 0, QString());
    base.onRspQryOrder(nullptr, {order}, 0, QString());
    base.onRspQryTrade(nullptr, {LOCTradeModel()}, 0, QString());
    base.onRtnErrOrder(nullptr, order, LOCRtnErrOrderType_ErrRtnOrderInsert, 22, "e");
    base.onRtnOrderCancel(nullptr, order);
    base.onRtnOrder(nullptr, order, LOCOrderModelChangeType_New);
    base.onRtnPosition(nullptr, LOCInvestorPositionModel(), LOCPositionModelChangeType_Remove);
    base.onRtnTrade(nullptr, LOCTradeModel());
    base.onRtnErrCancel(nullptr, order, LOCRtnErrOrderType_ErrRtnOrderAction, 26, "e");
    // Reaching this line is the whole result.
    SUCCEED();
}

} // namespace
