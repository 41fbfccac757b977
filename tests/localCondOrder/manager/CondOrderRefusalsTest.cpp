#include "localCondOrder/manager/CondOrderRefusals.h"

#include <gtest/gtest.h>

// Which refusals are for want of funds: the broker's code 31 whatever its
// text, or a text saying so (a refused order's return carries the text
// alone, as the trade engine writes it).
TEST(CondOrderRefusalsTest, WhichRefusalsAreForFunds)
{
    struct Case {
        int errorId;
        const char *text;
        bool funds;
    };
    const Case cases[] = {
        {31, "CTP:资金不足", true},
        {31, "", true},
        {0, "Error:31|CTP:资金不足", true},
        {0, "可用资金不足以支付保证金", true},
        {30, "CTP:平仓量超过持仓量", false},
        {15, "CTP:报单价格不合法", false},
        {0, "合约已停牌", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SentOrderOutcome::isFundsRefusal(c.errorId, QString::fromUtf8(c.text)), c.funds);
        LOCOrderModel order;
        order.status = LOCTradeOrderStatusType_Error;
        order.statusMessage = QString::fromUtf8(c.text);
        EXPECT_EQ(SentOrderOutcome::ofError(LOCRtnErrOrderType_RspOrderInsert, c.errorId, QString::fromUtf8(c.text),
                                            order)
                      .fundsShort,
                  c.funds);
        // A cancel's refusal settles nothing, whatever it says.
        EXPECT_FALSE(
            SentOrderOutcome::ofError(LOCRtnErrOrderType_RspOrderAction, c.errorId, QString::fromUtf8(c.text), order)
                .fundsShort);
    }
}

// A refused order's return says what the broker answered ("Error:31|..."
// as the adapters write it) or what the exchange said: the reason reads as
// the answer itself, however the refusal came.
TEST(CondOrderRefusalsTest, ARefusedReturnReadsAsTheAnswer)
{
    struct Case {
        const char *statusMessage;
        const char *reason;
        bool funds;
    };
    const Case cases[] = {
        {"Error:31|CTP:资金不足", "CTP:资金不足", true},
        {"Error:31|", "", true},
        {"Error:30|CTP:平仓量超过持仓量", "CTP:平仓量超过持仓量", false},
        {"合约已停牌", "合约已停牌", false},
        {"Error:x|可用资金不足", "Error:x|可用资金不足", true},
        {"Error:30", "Error:30", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statusMessage);
        const SentOrderOutcome::Sent sent{QStringLiteral("7"), 5, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open};
        LOCOrderModel returned;
        returned.orderRef = sent.orderRef;
        returned.direction = sent.direction;
        returned.offset = sent.offset;
        returned.status = LOCTradeOrderStatusType_Error;
        returned.statusMessage = QString::fromUtf8(c.statusMessage);
        for (const SentOrderOutcome &outcome :
             {SentOrderOutcome::ofReturn(returned), SentOrderOutcome::inList(sent, sent.tradeId, {returned})}) {
            EXPECT_EQ(outcome.outcome, SentOrderOutcome::Rejected);
            EXPECT_EQ(outcome.reason, QString::fromUtf8(c.reason));
            EXPECT_EQ(outcome.fundsShort, c.funds);
        }
    }
}

// A refusal for funds pauses the order at once; others at the third in a
// row, the count begun afresh when the order was taken, changed or started.
TEST(CondOrderRefusalsTest, WhenARefusalPausesTheOrder)
{
    SentOrderOutcome other;
    other.outcome = SentOrderOutcome::Rejected;
    other.reason = QStringLiteral("平仓量超过持仓量");
    SentOrderOutcome funds = other;
    funds.reason = QStringLiteral("CTP:资金不足");
    funds.fundsShort = true;
    const QString why = QStringLiteral("价格条件单报单被拒绝，条件单恢复为正常");
    const QString memo = QStringLiteral("报单被拒绝：平仓量超过持仓量");

    struct Case {
        const char *name;
        std::vector<SentOrderOutcome> refusals;
        bool forgetBeforeLast;
        LocalCondOrderState last;
        const char *told;
        const char *memo;
    };
    const std::vector<Case> cases{
        {"funds, the first", {funds}, false, LocalCondOrderState_Paused,
         "价格条件单报单因资金不足被拒绝，条件单已暂停，处理后请手动启动：ID:7 合约：rb2405 原因：CTP:资金不足",
         "报单因资金不足被拒绝，已暂停：CTP:资金不足"},
        {"funds after another", {other, funds}, false, LocalCondOrderState_Paused,
         "价格条件单报单因资金不足被拒绝，条件单已暂停，处理后请手动启动：ID:7 合约：rb2405 原因：CTP:资金不足",
         "报单因资金不足被拒绝，已暂停：CTP:资金不足"},
        {"another, the second", {other, other}, false, LocalCondOrderState_Normal,
         "价格条件单报单被拒绝，条件单恢复为正常", "报单被拒绝：平仓量超过持仓量"},
        {"another, the third", {other, other, other}, false, LocalCondOrderState_Paused,
         "价格条件单报单连续3次被拒绝，条件单已暂停：ID:7 合约：rb2405", "报单被拒绝：平仓量超过持仓量"},
        {"another, the third after a start", {other, other, other}, true, LocalCondOrderState_Normal,
         "价格条件单报单被拒绝，条件单恢复为正常", "报单被拒绝：平仓量超过持仓量"},
        {"another, the fourth, after a pause", {other, other, other, other}, false, LocalCondOrderState_Normal,
         "价格条件单报单被拒绝，条件单恢复为正常", "报单被拒绝：平仓量超过持仓量"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CondOrderRefusals refusals;
        CondOrderRefusals::Verdict verdict;
        for (size_t i = 0; i < c.refusals.size(); ++i) {
            if (c.forgetBeforeLast && i + 1 == c.refusals.size())
                refusals.forget(7);
            verdict = refusals.note(7, QStringLiteral("rb2405"), c.refusals[i], QStringLiteral("价格条件单"), why, memo);
        }
        EXPECT_EQ(verdict.state, c.last);
        EXPECT_EQ(verdict.told, QString::fromUtf8(c.told));
        EXPECT_EQ(verdict.memo, QString::fromUtf8(c.memo));
        // Another order's count is its own.
        EXPECT_EQ(refusals.note(8, QStringLiteral("rb2405"), other, QStringLiteral("价格条件单"), why, memo).state,
                  LocalCondOrderState_Normal);
    }
}

// A close refused for lots beyond those held is asked again for what the
// book holds then: not one of the three in a row while that is less than
// it asked, one of them when the book holds as many (asked again, it would
// ask for them again). Which refusals are such: the broker's codes for a
// close beyond the position, today's lots or the older ones, or its texts.
TEST(CondOrderRefusalsTest, ACloseRefusedForLotsNotHeldAsksAgainForWhatIsHeld)
{
    const struct
    {
        int errorId;
        const char *text;
        bool shortfall;
    } texts[] = {
        {51, "CTP:平昨仓位不足", true},  {50, "CTP:平今仓位不足", true}, {30, "CTP:平仓量超过持仓量", true},
        {0, "Error:51|CTP:平昨仓位不足", true}, {31, "CTP:资金不足", false}, {15, "CTP:报单字段有误", false},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.text);
        LOCOrderModel order;
        EXPECT_EQ(SentOrderOutcome::ofError(LOCRtnErrOrderType_RspOrderInsert, t.errorId, QString::fromUtf8(t.text),
                                            order)
                      .closeShortfall,
                  t.shortfall);
        order.status = LOCTradeOrderStatusType_Error;
        order.statusMessage = QString::fromUtf8(t.text);
        EXPECT_EQ(SentOrderOutcome::ofReturn(order).closeShortfall, t.shortfall);
    }

    SentOrderOutcome shortfall;
    shortfall.outcome = SentOrderOutcome::Rejected;
    shortfall.reason = QStringLiteral("CTP:平昨仓位不足");
    shortfall.closeShortfall = true;
    const QString why = QStringLiteral("价格条件单报单被拒绝，条件单恢复为正常");
    const QString memo = QStringLiteral("报单被拒绝：CTP:平昨仓位不足");
    CondOrderRefusals refusals;
    for (int refusal = 0; refusal < 2 * CondOrderRefusals::maxInARow; ++refusal)
        EXPECT_EQ(refusals.note(7, QStringLiteral("rb2405"), shortfall, QStringLiteral("价格条件单"), why, memo, true)
                      .state,
                  LocalCondOrderState_Normal);
    for (int refusal = 1; refusal <= CondOrderRefusals::maxInARow; ++refusal)
        EXPECT_EQ(refusals.note(7, QStringLiteral("rb2405"), shortfall, QStringLiteral("价格条件单"), why, memo, false)
                      .state,
                  refusal < CondOrderRefusals::maxInARow ? LocalCondOrderState_Normal : LocalCondOrderState_Paused);
}
