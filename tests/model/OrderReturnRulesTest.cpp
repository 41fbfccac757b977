#include "model/FillIdentity.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeOrderStatusType.h"

#include <gtest/gtest.h>

namespace {

constexpr auto NoTrade = LOCTradeOrderStatusType_NoTrade;
constexpr auto PartTraded = LOCTradeOrderStatusType_PartTraded;
constexpr auto AllTraded = LOCTradeOrderStatusType_AllTraded;
constexpr auto Canceled = LOCTradeOrderStatusType_Canceled;
constexpr auto Error = LOCTradeOrderStatusType_Error;
constexpr auto Touched = LOCTradeOrderStatusType_Touched;

TEST(OrderReturnRulesTest, AReturnOlderThanTheHeldOrderChangesNothing)
{
    struct Case
    {
        const char *name;
        OrderProgress held;
        OrderProgress returned;
        bool newer;
    };
    const Case cases[] = {
        {"accepted after submitted", {NoTrade, 0, false}, {NoTrade, 0, true}, true},
        {"submitted after accepted", {NoTrade, 0, true}, {NoTrade, 0, false}, false},
        {"a working return of the same state (its text may be new)", {NoTrade, 0, true}, {NoTrade, 0, true}, true},
        {"a fill counted", {NoTrade, 0, true}, {PartTraded, 1, true}, true},
        {"fewer traded", {PartTraded, 2, true}, {PartTraded, 1, true}, false},
        {"working after cancelled", {Canceled, 0, true}, {NoTrade, 0, true}, false},
        {"part traded after cancelled", {Canceled, 1, true}, {PartTraded, 1, true}, false},
        {"cancelled again", {Canceled, 1, true}, {Canceled, 1, true}, false},
        {"working after refused", {Error, 0, false}, {NoTrade, 0, false}, false},
        {"working after all traded", {AllTraded, 3, true}, {PartTraded, 3, true}, false},
        {"touched after all traded", {AllTraded, 1, true}, {Touched, 1, true}, false},
        {"cancelled while working", {PartTraded, 1, true}, {Canceled, 1, true}, true},
        {"refused before acceptance", {NoTrade, 0, false}, {Error, 0, false}, true},
        {"cancelled, the return without its exchange id", {NoTrade, 0, true}, {Canceled, 0, false}, true},
        {"cancelled with fewer traded", {PartTraded, 2, true}, {Canceled, 1, true}, false},
        {"touched after submitted", {NoTrade, 0, false}, {Touched, 0, false}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isNewerOrderReturn(c.held, c.returned), c.newer) << c.name;
}

TEST(OrderReturnRulesTest, AnOrdersProgressIsItsStatusVolumeAndExchangeId)
{
    LOCOrderModel order;
    order.status = PartTraded;
    order.volumeTraded = 2;
    EXPECT_FALSE(order.progress().accepted);
    order.orderSysId = "1000001";
    const OrderProgress progress = order.progress();
    EXPECT_EQ(progress.status, PartTraded);
    EXPECT_EQ(progress.volumeTraded, 2);
    EXPECT_TRUE(progress.accepted);
}

TEST(OrderReturnRulesTest, AFillsReturnAfterTheFinalOneBringsOnlyItsAveragePrice)
{
    struct Case
    {
        const char *name;
        LOCTradeOrderStatusType heldStatus;
        int heldTraded;
        double heldAverage;
        LOCTradeOrderStatusType status;
        int traded;
        double average;
        bool priceOnly;
    };
    const Case cases[] = {
        {"the completing fill after the all-traded return", AllTraded, 2, 0.0, AllTraded, 2, 3795.0, true},
        {"a fill after the cancel of the rest", Canceled, 1, 0.0, PartTraded, 1, 3800.0, true},
        {"a spread's negative average", AllTraded, 1, 0.0, AllTraded, 1, -5.0, true},
        {"the price known already", AllTraded, 2, 3795.0, AllTraded, 2, 3795.0, false},
        {"no price", AllTraded, 2, 3795.0, AllTraded, 2, 0.0, false},
        {"fewer traded: an older state", AllTraded, 2, 0.0, PartTraded, 1, 3800.0, false},
        {"nothing traded", Canceled, 0, 0.0, Canceled, 0, 3800.0, false},
        {"newer: merged whole instead", PartTraded, 1, 3800.0, AllTraded, 2, 3795.0, false},
    };
    for (const Case &c : cases) {
        LOCOrderModel held;
        held.orderSysId = "1000001";
        held.status = c.heldStatus;
        held.volumeTraded = c.heldTraded;
        held.tradedAveragePrice = c.heldAverage;
        LOCOrderModel returned = held;
        returned.status = c.status;
        returned.volumeTraded = c.traded;
        returned.tradedAveragePrice = c.average;
        EXPECT_EQ(bringsOnlyTradedAveragePrice(held, returned), c.priceOnly) << c.name;
    }
}

TEST(OrderReturnRulesTest, AFillIsKnownByTheBrokersExchangeTradeIdAndSide)
{
    struct Fill
    {
        const char *exchangeId;
        const char *code;
        const char *tradeId;
        LOCTradeDirectionType direction;
    };
    struct Case
    {
        const char *name;
        Fill a;
        Fill b;
        bool same;
    };
    // GFEX and the overseas exchanges share DCE's exchange code.
    const Case cases[] = {
        {"DCE and GFEX, same trade id", {"DCE", "\1", "500001", LOCTradeDirectionType_Buy},
         {"GFEX", "\1", "500001", LOCTradeDirectionType_Buy}, false},
        {"COMEX and DCE, same trade id", {"COMEX", "\1", "77", LOCTradeDirectionType_Sell},
         {"DCE", "\1", "77", LOCTradeDirectionType_Sell}, false},
        {"the same fill reported twice", {"GFEX", "\1", "500001", LOCTradeDirectionType_Buy},
         {"GFEX", "\1", "500001", LOCTradeDirectionType_Buy}, true},
        {"the same fill, padded", {"SHFE", "\0", "   42", LOCTradeDirectionType_Buy},
         {"SHFE", "\0", "42", LOCTradeDirectionType_Buy}, true},
        {"the other side of a trade", {"DCE", "\1", "500001", LOCTradeDirectionType_Buy},
         {"DCE", "\1", "500001", LOCTradeDirectionType_Sell}, false},
        {"another trade id", {"DCE", "\1", "500001", LOCTradeDirectionType_Buy},
         {"DCE", "\1", "500002", LOCTradeDirectionType_Buy}, false},
    };
    const auto tradeOf = [](const Fill &fill) {
        LOCTradeModel trade;
        trade.exchangeId = fill.exchangeId;
        trade.exchangeCode = QString(QChar(fill.code[0]));
        trade.tradeIdOfFill = fill.tradeId;
        trade.direction = fill.direction;
        return trade;
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillIdentity::of(tradeOf(c.a)) == FillIdentity::of(tradeOf(c.b)), c.same) << c.name;
}

} // namespace
