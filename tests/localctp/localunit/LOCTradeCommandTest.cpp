/*
 * Checks the trade commands as plain objects, with no unit, thread or front running. A table of
 * factories builds each listed command and compares its type code and starting state through the
 * base class. The other tests cover ownership between a query and its response, and the text that
 * a result code is turned into. No state is shared between the tests, so they can run in any
 * order.
 */
#include "localctp/localunit/LOCTradeCommandExit.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrderCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnPosition.h"
#include "localctp/localunit/LOCTradeCommandOnRtnTrade.h"
#include "localctp/localunit/LOCTradeCommandReqOrderAction.h"
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"
#include "localctp/localunit/LOCTradeCommandReqQryDayOrMonthSettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandReqQryTradingAccount.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "localctp/localunit/LOCTradeCommandRspQrySettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandStartUnit.h"
#include "localctp/localunit/LOCTradeCommandStopUnit.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(LOCTradeCommandTest, EachClassCarriesItsCode)
{
    struct Case
    {
        // Returns a new object that the caller owns; the loop below hands it to a unique_ptr at
        // once.
        std::function<LOCTradeCommandBase *()> make;
        int code;
    };
    // The base carries 57, the same code as LOCTradeCommandExit, so any other class that left the
    // base's code in place would fail its row. The codes have gaps: no row expects 13, for
    // example.
    const Case cases[] = {
        {[] { return new LOCTradeCommandBase; }, 57},
        {[] { return new LOCTradeCommandStartUnit; }, 1},
        {[] { return new LOCTradeCommandStopUnit; }, 2},
        {[] { return new LOCTradeCommandReqOrderInsert; }, 3},
        {[] { return new LOCTradeCommandReqOrderAction; }, 4},
        {[] { return new LOCTradeCommandReqSettlementInfoConfirm; }, 5},
        {[] { return new LOCTradeCommandRspSettlementInfoConfirm; }, 6},
        {[] { return new LOCTradeCommandReqQryTradingAccount; }, 7},
        {[] { return new LOCTradeCommandRspQryTradingAccount; }, 8},
        {[] { return new LOCTradeCommandReqQryInstrumentMarginRate; }, 9},
        {[] { return new LOCTradeCommandRspQryInstrumentMarginRate; }, 10},
        {[] { return new LOCTradeCommandReqQryInvestorPosition; }, 11},
        {[] { return new LOCTradeCommandRspQryInvestorPosition; }, 12},
        {[] { return new LOCTradeCommandRspQrySettlementInfo; }, 14},
        {[] { return new LOCTradeCommandReqQryInstrumentCommissionRate; }, 15},
        {[] { return new LOCTradeCommandRspQryInstrumentCommissionRate; }, 16},
        {[] { return new LOCTradeCommandReqQryDayOrMonthSettlementInfo; }, 17},
        {[] { return new LOCTradeCommandOnRtnErrOrder; }, 50},
        {[] { return new LOCTradeCommandOnRtnOrderCancel; }, 51},
        {[] { return new LOCTradeCommandOnRtnOrder; }, 52},
        {[] { return new LOCTradeCommandOnRtnPosition; }, 53},
        {[] { return new LOCTradeCommandOnRtnTrade; }, 54},
        {[] { return new LOCTradeCommandOnRtnErrCancel; }, 55},
        {[] { return new LOCTradeCommandExit; }, 57},
    };
    for (const Case &c : cases) {
        std::unique_ptr<LOCTradeCommandBase> command(c.make());
        EXPECT_EQ(command->commandType, c.code);
        // A fresh command already holds 0, the code worded as success in ResultTexts, so the
        // result alone does not tell a command that has yet to run from one that succeeded.
        EXPECT_EQ(command->result, 0);
        EXPECT_EQ(command->callbackWrapper, nullptr);
    }
}

TEST(LOCTradeCommandTest, QueryDeletesItsResponse)
{
    auto query = std::make_unique<LOCTradeCommandReqQryInvestorPosition>();
    auto *response = new LOCTradeCommandRspQryInvestorPosition;
    // QPointer turns null when its object is destroyed, so the check after the reset never touches
    // the raw pointer, which dangles by then.
    QPointer<LOCTradeCommandBase> responseAlive(response);
    // From here the query owns the response; deleting it separately would free it twice.
    query->response.reset(response);
    query.reset();
    EXPECT_FALSE(responseAlive);
}

// Codes 0 down to -5 have fixed texts. Others fall back to a text that includes the number, tried
// on both sides of the range: 7 above it and -6 just below.
TEST(LOCTradeCommandTest, ResultTexts)
{
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {0, "成功"},
        {-1, "账户连接状态错误"},
        {-2, "未能找到该账户"},
        {-3, "发生了未知错误"},
        {-4, "未能找到该账户的CTP对象"},
        {-5, "核算单尚未确认"},
        {7, "无法识别的错误代码:7"},
        {-6, "无法识别的错误代码:-6"},
    };
    // The code is streamed into the failure message because EXPECT_EQ carries on with the next
    // row, and several rows may fail in one run.
    for (const auto &c : cases)
        EXPECT_EQ(tradeCommandResultText(c.code), QString::fromUtf8(c.text)) << c.code;
}

} // namespace
