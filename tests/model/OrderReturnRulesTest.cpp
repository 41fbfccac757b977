/*
 * Checks the rules by which AccountLedger weighs incoming order reports and fills against what is
 * already held. Order reports are tested for being newer, traded volumes for which count stands,
 * and fills for whether two of them are the same one. LOCOrderModel's progress() is checked as
 * well, as the summary of how far an order has come. The fill test builds trades from short text
 * rows and compares their identities under both ways of dating fills.
 */
#include "model/AccountLedger.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeOrderStatusType.h"
#include "support/OrderReportCases.h"

#include <gtest/gtest.h>

namespace {

constexpr auto PartTraded = LOCTradeOrderStatusType_PartTraded;

TEST(OrderReturnRulesTest, AReturnOlderThanTheHeldOrderChangesNothing)
{
    // The rows come from the support header, so a case added there is checked here without an
    // edit. Each one states the held side, the report and whether the report counts as newer.
    for (const OrderReportCase &c : orderReportCases())
        EXPECT_EQ(AccountLedger::isNewerReport(c.held, c.report), c.newer) << c.name;
}

TEST(OrderReturnRulesTest, WhatTheFillsCountedStands)
{
    // The larger count wins whichever side it comes from: 2 held against 1 reported stays 2, and 1
    // against 3 becomes 3. A late report therefore cannot lower the volume.
    EXPECT_EQ(AccountLedger::tradedAfter(2, 1), 2);
    EXPECT_EQ(AccountLedger::tradedAfter(1, 3), 3);
}

TEST(OrderReturnRulesTest, AnOrdersProgressIsItsStatusVolumeAndExchangeId)
{
    LOCOrderModel order;
    order.status = PartTraded;
    order.volumeTraded = 2;
    // Being partly traded with a volume of 2 does not make the order accepted; setting the
    // exchange id below does.
    EXPECT_FALSE(order.progress().accepted);
    order.orderSysId = "1000001";
    const OrderProgress progress = order.progress();
    EXPECT_EQ(progress.status, PartTraded);
    EXPECT_EQ(progress.volumeTraded, 2);
    EXPECT_TRUE(progress.accepted);
    EXPECT_FALSE(progress.endInferred);
    order.endInferred = true;
    // progress() is called again because the object above is a copy taken before the flag was set.
    EXPECT_TRUE(order.progress().endInferred);
}

// One fill is one identity whichever book asks: its trading day, the
// broker's exchange id, its trade id and its side; where the broker dates
// fills by the exchange's calendar (the overseas kind), also its order's
// exchange id and its time, as that broker numbers an exchange's fills
// afresh under a date that did not move.
TEST(OrderReturnRulesTest, AFillIsKnownByItsDayTheBrokersExchangeTradeIdAndSide)
{
    struct Fill
    {
        const char *day;
        const char *exchangeId;
        // Holds one raw character such as "\1" or "\0"; only its first character is used.
        const char *code;
        const char *tradeId;
        LOCTradeDirectionType direction;
        // Order id and time have defaults so that a row spells them out only when they are what it
        // tests.
        const char *orderSysId = "7001";
        const char *time = "21:05:09";
    };
    using Dates = AccountLedger::FillDates;
    struct Case
    {
        const char *name;
        Fill a;
        Fill b;
        // Two expectations are needed because the same pair can be one fill under one dating and
        // two under the other, as in the rows numbered afresh.
        bool sameByTradingDay;
        bool sameByExchangeDay;
    };
    // GFEX and the overseas exchanges share DCE's exchange code.
    const Case cases[] = {
        {"DCE and GFEX, same trade id", {"20240103", "DCE", "\1", "1", LOCTradeDirectionType_Buy},
         {"20240103", "GFEX", "\1", "1", LOCTradeDirectionType_Buy}, false, false},
        {"COMEX and DCE, same trade id", {"20240103", "COMEX", "\1", "77", LOCTradeDirectionType_Sell},
         {"20240103", "DCE", "\1", "77", LOCTradeDirectionType_Sell}, false, false},
        {"the same fill reported twice", {"20240103", "GFEX", "\1", "1", LOCTradeDirectionType_Buy},
         {"20240103", "GFEX", "\1", "1", LOCTradeDirectionType_Buy}, true, true},
        {"the same fill, padded", {"20240103", "SHFE", "\0", "   42", LOCTradeDirectionType_Buy, " 7001", "21:05:09 "},
         {"20240103", "SHFE", "\0", "42", LOCTradeDirectionType_Buy}, true, true},
        {"the other side of a trade", {"20240103", "DCE", "\1", "1", LOCTradeDirectionType_Buy},
         {"20240103", "DCE", "\1", "1", LOCTradeDirectionType_Sell}, false, false},
        {"another trade id", {"20240103", "DCE", "\1", "1", LOCTradeDirectionType_Buy},
         {"20240103", "DCE", "\1", "2", LOCTradeDirectionType_Buy}, false, false},
        {"the next trading day numbers its fills from 1 again", {"20240103", "SHFE", "\0", "1", LOCTradeDirectionType_Buy},
         {"20240104", "SHFE", "\0", "1", LOCTradeDirectionType_Buy}, false, false},
        {"numbered afresh under the same exchange date, another order",
         {"20240103", "COMEX", "\1", "1", LOCTradeDirectionType_Buy, "7001"},
         {"20240103", "COMEX", "\1", "1", LOCTradeDirectionType_Buy, "9002"}, true, false},
        {"numbered afresh under the same exchange date, the same order later",
         {"20240103", "COMEX", "\1", "1", LOCTradeDirectionType_Buy, "7001", "21:05:09"},
         {"20240103", "COMEX", "\1", "1", LOCTradeDirectionType_Buy, "7001", "22:40:00"}, true, false},
    };
    // Values are passed on with their padding, so it is fillIdentity that must treat "   42" and
    // "42" as the same trade id.
    const auto tradeOf = [](const Fill &fill) {
        LOCTradeModel trade;
        trade.tradingDay = fill.day;
        trade.exchangeId = fill.exchangeId;
        // Built from the single character because "\0" read as a C string would be empty and the
        // code would be lost.
        trade.exchangeCode = QString(QChar(fill.code[0]));
        trade.tradeIdOfFill = fill.tradeId;
        trade.direction = fill.direction;
        trade.orderSysId = fill.orderSysId;
        trade.tradeTime = fill.time;
        return trade;
    };
    for (const Case &c : cases) {
        for (const Dates dates : {Dates::TradingDay, Dates::ExchangeDay}) {
            // Take trade id 1 on the same day and side under orders 7001 and 9002: the identities
            // match for TradingDay, but differ for ExchangeDay, which also includes the order's
            // exchange id and the time.
            const bool same = AccountLedger::fillIdentity(tradeOf(c.a), dates) == AccountLedger::fillIdentity(tradeOf(c.b), dates);
            EXPECT_EQ(same, dates == Dates::TradingDay ? c.sameByTradingDay : c.sameByExchangeDay)
                << c.name << (dates == Dates::TradingDay ? " (trading day)" : " (exchange day)");
        }
    }
    // A fill that names no day is one of the day given.
    const LOCTradeModel undated = tradeOf({"", "SHFE", "\0", "5", LOCTradeDirectionType_Buy});
    // The third argument supplies the day as a number for a trade whose own day is empty. It has
    // to yield the same identity as the text "20240103", so both forms of a day must agree.
    EXPECT_EQ(AccountLedger::fillIdentity(undated, Dates::TradingDay, 20240103),
              AccountLedger::fillIdentity(tradeOf({"20240103", "SHFE", "\0", "5", LOCTradeDirectionType_Buy})));
}

} // namespace
