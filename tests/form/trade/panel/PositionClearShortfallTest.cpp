/*
 * Checks how the positions a clear-all left open are explained to the trader. The booked state of
 * a close is first classed as waiting, taken or refused; a refusal's message is cut down to the
 * broker's words and worded with its lot count. The last test then joins such reasons with the
 * lots still open, supplied by a callback, into one line per position, and the lines into one
 * message.
 */
#include "form/trade/panel/PositionClearShortfall.h"

#include <QHash>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Shortfall = PositionClearShortfall;

// Sets just the three fields the cases vary. For an order with no trade yet, an empty exchange id
// means waiting and a filled one means taken.
LOCOrderModel order(LOCTradeOrderStatusType status, const QString &sysId, const QString &message = QString())
{
    LOCOrderModel o;
    o.status = status;
    o.orderSysId = sysId;
    o.statusMessage = message;
    return o;
}

TEST(PositionClearShortfallTest, AnswerOfACloseAsTheBookHoldsIt)
{
    struct Case
    {
        const char *name;
        std::optional<LOCOrderModel> booked;
        Shortfall::Answer answer;
    } cases[] = {
        {"not in the book yet", std::nullopt, Shortfall::Answer::Waiting},
        {"submitted, not at the exchange", order(LOCTradeOrderStatusType_NoTrade, ""), Shortfall::Answer::Waiting},
        {"refused by the broker", order(LOCTradeOrderStatusType_Error, "", "Error:51|CTP:平昨仓位不足"),
         Shortfall::Answer::Refused},
        {"refused by the exchange", order(LOCTradeOrderStatusType_Error, "", "报单被拒绝"), Shortfall::Answer::Refused},
        {"working at the exchange", order(LOCTradeOrderStatusType_NoTrade, "1000001"), Shortfall::Answer::Taken},
        {"partly traded", order(LOCTradeOrderStatusType_PartTraded, "1000001"), Shortfall::Answer::Taken},
        {"traded", order(LOCTradeOrderStatusType_AllTraded, "1000001"), Shortfall::Answer::Taken},
        {"cancelled after it was taken", order(LOCTradeOrderStatusType_Canceled, "1000001"), Shortfall::Answer::Taken},
    };
    // answerOf takes a pointer, and null is how a close missing from the book is passed.
    for (const Case &c : cases)
        EXPECT_EQ(Shortfall::answerOf(c.booked ? &*c.booked : nullptr), c.answer) << c.name;
}

TEST(PositionClearShortfallTest, RefusalReadsAsTheBrokersWords)
{
    EXPECT_EQ(Shortfall::refusalOf(order(LOCTradeOrderStatusType_Error, "", "Error:51|CTP:平昨仓位不足")),
              "CTP:平昨仓位不足");
    // The code between "Error:" and the bar may be negative; it goes with the prefix.
    EXPECT_EQ(Shortfall::refusalOf(order(LOCTradeOrderStatusType_Error, "", "Error:-1|已撤单报单被拒绝")),
              "已撤单报单被拒绝");
    // The prefix is cut only at the start of a message; here other text precedes it, so the whole
    // message stays.
    EXPECT_EQ(Shortfall::refusalOf(order(LOCTradeOrderStatusType_Error, "", "交易所拒绝：Error:3|x")),
              "交易所拒绝：Error:3|x");
    EXPECT_EQ(Shortfall::refused(3, "CTP:平昨仓位不足"), "平仓3手被拒绝：CTP:平昨仓位不足");
    EXPECT_EQ(Shortfall::notSent(2, "交易单元未运行"), "平仓2手未能发出：交易单元未运行");
}

// One line per position still open, in the order of its first reason, each
// reason once; a position closed meanwhile (no lots open) is not named.
TEST(PositionClearShortfallTest, LinesNameEachPositionLeftOpen)
{
    const Shortfall::Position rbLong{"1", "880001", "rb2405", LOCTradeDirectionType_Buy};
    const Shortfall::Position rbShort{"1", "880001", "rb2405", LOCTradeDirectionType_Sell};
    const Shortfall::Position mShort{"2", "880002", "m2405", LOCTradeDirectionType_Sell};
    const Shortfall::Position ifLong{"3", "880001", "IF2402", LOCTradeDirectionType_Buy};
    // Keys are trade id, instrument and direction digit: "1" + "rb2405" + "0" is the long position
    // of trade id 1, with 2 lots open.
    QHash<QString, int> open{{"1rb24050", 2}, {"1rb24051", 1}, {"2m24051", 4}, {"3IF24020", 0}};
    const auto lots = [&](const Shortfall::Position &p) {
        // A key missing from the hash reads as 0 lots, which would drop that position's line.
        return open.value(p.tradeId + p.instrumentId + QString::number(p.direction - '0'));
    };
    // The two rbLong reasons stand apart and must be gathered into one line, so these 6 reasons
    // make 3 lines.
    const QList<Shortfall::Reason> reasons{
        {rbLong, Shortfall::refused(3, "CTP:平昨仓位不足")},
        {mShort, "合约m2405没有有效的平仓价格，无法平仓"},
        {ifLong, Shortfall::refused(1, "CTP:平仓量超过持仓量")},
        {rbShort, Shortfall::notSent(1, "未能找到该账户")},
        {rbLong, Shortfall::refused(2, "CTP:平今仓位不足")},
        {mShort, "合约m2405没有有效的平仓价格，无法平仓"},
    };
    const QStringList lines = Shortfall::lines(reasons, lots);
    EXPECT_EQ(lines, (QStringList{
                         "账户880001 合约rb2405 多头 仍有2手未平：平仓3手被拒绝：CTP:平昨仓位不足；"
                         "平仓2手被拒绝：CTP:平今仓位不足",
                         "账户880002 合约m2405 空头 仍有4手未平：合约m2405没有有效的平仓价格，无法平仓",
                         "账户880001 合约rb2405 空头 仍有1手未平：平仓1手未能发出：未能找到该账户",
                     }));
    EXPECT_EQ(Shortfall::message(lines.mid(0, 1)),
              "以下持仓一键清仓未能平仓：\n账户880001 合约rb2405 多头 仍有2手未平：平仓3手被拒绝：CTP:平昨仓位不足；"
              "平仓2手被拒绝：CTP:平今仓位不足");
    EXPECT_TRUE(Shortfall::lines({}, lots).isEmpty());
}

} // namespace
