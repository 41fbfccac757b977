/*
 * Pins the integers behind the trading enumerations and the contents of records built with no
 * arguments. One table maps enumerators to numbers, and the following tests construct a record and
 * compare its fields with empty text, zero or a few special values. The last test fills a login
 * record, copies it and writes to the copy to see that the original keeps its contents. The tests
 * share no state, so their order does not matter.
 */
#include "model/LOCInstrumentCommissionRateModel.h"
#include "model/LOCInstrumentMarginRateModel.h"
#include "model/LOCLoginAccountInfo.h"
#include "model/LOCOrderModelChangeType.h"
#include "model/LOCPositionModelChangeType.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/OrderModelChangeType.h"
#include "model/PositionModelChangeType.h"
#include "model/TraderStatus.h"

#include <gtest/gtest.h>

#include <iterator>

// The broker-flag enumerations are stored as the flag's character code.
TEST(TradingRecordsTest, EnumerationValues)
{
    // One table holds enumerators of different types because each converts implicitly to qint32;
    // turning one of these enumerations into an enum class would stop this from compiling. The
    // direction rows give their codes as numbers: 48 is the character '0' and 49 is '1'.
    const struct
    {
        // Similar names do not mean equal numbers. An order update is 0 in LOCOrderModelChangeType
        // but 1 in the ORDER_MODEL_CHANGE_TYPE family, and a position update is 2 in one family
        // and 3 in the other, so a value must not pass between families untranslated.
        qint32 value;
        qint32 expected;
    } cases[] = {
        {LOCTradeDirectionType_Buy, 48},
        {LOCTradeDirectionType_Sell, 49},
        {LOCTradeOffsetType_Open, '0'},
        {LOCTradeOffsetType_Close, '1'},
        {LOCTradeOffsetType_ForceClose, '2'},
        {LOCTradeOffsetType_CloseToday, '3'},
        {LOCTradeOffsetType_CloseYesterday, '4'},
        {LOCTradeOffsetType_ForceOff, '5'},
        {LOCTradeOffsetType_Unknown, '6'},
        {LOCTradeHedgeType_Speculation, '1'},
        {LOCTradeHedgeType_Arbitrage, '2'},
        {LOCTradeHedgeType_Hedge, '3'},
        {LOCTradeHedgeType_MarketMaker, '5'},
        {LOCTradeOrderPriceType_AnyPrice, '1'},
        {LOCTradeOrderPriceType_LimitPrice, '2'},
        {LOCTradeOrderPriceType_BestPrice, '3'},
        {LOCTradeOrderPriceType_LastPrice, '4'},
        {LOCTradeOrderStatusType_NoTrade, '0'},
        {LOCTradeOrderStatusType_PartTraded, '1'},
        {LOCTradeOrderStatusType_AllTraded, '2'},
        {LOCTradeOrderStatusType_Canceled, '3'},
        {LOCTradeOrderStatusType_Error, '4'},
        {LOCTradeOrderStatusType_Touched, '5'},
        {LOCRtnErrOrderType_RtnOrder, 0},
        {LOCRtnErrOrderType_RspOrderInsert, 1},
        {LOCRtnErrOrderType_ErrRtnOrderInsert, 2},
        {LOCRtnErrOrderType_RspOrderAction, 3},
        {LOCRtnErrOrderType_ErrRtnOrderAction, 4},
        {LOCOrderModelChangeType_Update, 0},
        {LOCOrderModelChangeType_New, 1},
        {ORDER_MODEL_CHANGE_TYPE_UPDATE, 1},
        {ORDER_MODEL_CHANGE_TYPE_ADD, 2},
        {LOCPositionModelChangeType_New, 1},
        {LOCPositionModelChangeType_Update, 2},
        {LOCPositionModelChangeType_Remove, 3},
        {POSITION_MODEL_CHANGE_TYPE_REFRESH, 1},
        {POSITION_MODEL_CHANGE_TYPE_ADD, 2},
        {POSITION_MODEL_CHANGE_TYPE_UPDATE, 3},
        {POSITION_MODEL_CHANGE_TYPE_DELETE, 4},
        {TraderStatus_NotConnected, 0},
        {TraderStatus_Connecting, 1},
        {TraderStatus_LoggingIn, 2},
        {TraderStatus_Confirming, 3},
        {TraderStatus_LoginFailed, 4},
        {TraderStatus_Normal, 5},
        {TraderStatus_ConfirmFailed, 6},
        {TraderStatus_Disconnecting, 7},
        {TraderStatus_Disconnected, 8},
        {TraderStatus_ConnectError, 9},
    };
    // EXPECT keeps going after a wrong row, and the row index is printed because values repeat:
    // '1' alone is expected for several enumerators.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].value, cases[i].expected) << "row " << i;

    // Checked while compiling, so a change of the underlying type breaks the build before a test
    // runs.
    static_assert(sizeof(LOCTradeDirectionType) == 4, "stored as int32");
    // A broker code without a name survives a round trip through the type.
    EXPECT_EQ(int(LOCTradeOrderPriceType('G')), 'G');
}

TEST(TradingRecordsTest, OrderDefaultIsTheNotFoundRecord)
{
    // A const object without an initializer compiles only if the record sets its built-in fields
    // itself, by a constructor or member initializers. Dropping such a default fails here at
    // compile time.
    const LOCOrderModel o;
    EXPECT_TRUE(o.orderKey.isEmpty());
    // The sequence starts at -1 while the other numbers start at 0, so a record merely filled with
    // zeros is not the same as a default one.
    EXPECT_EQ(o.sequence, -1);
    // Status 0, not the code of '0' (not traded).
    EXPECT_EQ(int(o.status), 0);
    // Zero is no named direction, since buy is 48 and sell is 49. A default order is therefore on
    // neither side, and code that tests only for "not buy" would take it for a sell.
    EXPECT_EQ(int(o.direction), 0);
    EXPECT_EQ(int(o.offset), 0);
    EXPECT_EQ(int(o.hedge), 0);
    EXPECT_EQ(int(o.priceType), 0);
    EXPECT_EQ(o.orderRef, 0);
    EXPECT_EQ(o.volume, 0);
    EXPECT_EQ(o.volumeNotFilled, 0);
    EXPECT_EQ(o.limitPrice, 0.0);
    EXPECT_EQ(o.contingentCondition, 0);
    EXPECT_FALSE(o.isOwnSession);
    EXPECT_TRUE(o.statusMessage.isEmpty());
}

TEST(TradingRecordsTest, TradeAndPositionDefaults)
{
    const LOCTradeModel t;
    EXPECT_EQ(t.sequence, -1);
    EXPECT_TRUE(t.tradeIdOfFill.isEmpty());
    EXPECT_TRUE(t.exchangeCode.isEmpty());
    EXPECT_EQ(int(t.direction), 0);
    EXPECT_EQ(t.price, 0.0);

    // A long speculation position, at rate 1.
    const LOCInvestorPositionModel p;
    // Unlike an order or a trade, a position starts with named codes, so its direction cannot tell
    // whether it was ever filled in.
    EXPECT_EQ(p.direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(p.hedge, LOCTradeHedgeType_Speculation);
    // A rate of 1 leaves an amount multiplied by it unchanged, where 0 would wipe it out.
    EXPECT_EQ(p.exchangeRate, 1.0);
    EXPECT_EQ(p.position, 0);
    EXPECT_EQ(p.openCost, 0.0);
    EXPECT_TRUE(p.currencyId.isEmpty());
}

TEST(TradingRecordsTest, FundsRatesAndSettlementDefaults)
{
    const LOCTradingAccountModel a;
    // Gathering the amounts lets one loop check them. A new amount in the record has to be added
    // here by hand to be covered.
    const double amounts[] = {a.deposit,      a.withdraw,     a.staticEquity,     a.positionProfit,
                              a.closeProfit,  a.commission,   a.dynamicEquity,    a.currMargin,
                              a.frozenMargin, a.frozenCash,   a.frozenCommission, a.available,
                              a.riskRatio,    a.cashIn,       a.optionMarketValue};
    for (double amount : amounts)
        EXPECT_EQ(amount, 0.0);
    EXPECT_TRUE(a.accountId.isEmpty() && a.tradingDay.isEmpty() && a.currencyId.isEmpty());

    const LOCInstrumentMarginRateModel m;
    EXPECT_EQ(m.investorRange, 0);
    // Here the hedge flag starts at 0, not at the speculation code '1' (49) that a default
    // position carries.
    EXPECT_EQ(m.hedge, 0);
    EXPECT_EQ(m.shortMarginRatioByVolume, 0.0);
    EXPECT_FALSE(m.isRelative);

    const LOCInstrumentCommissionRateModel c;
    EXPECT_EQ(c.closeTodayRatioByMoney, 0.0);
    EXPECT_TRUE(c.instrumentId.isEmpty());

    const LOCSettlementInfo s;
    EXPECT_EQ(s.settlementId, 0);
    EXPECT_EQ(s.sequenceNo, 0);
    EXPECT_TRUE(s.content.isEmpty());

    // An empty confirmation date means "not confirmed today".
    EXPECT_TRUE(LOCSettlementInfoConfirm().confirmDate.isEmpty());
    EXPECT_TRUE(LOCInvestor().investorName.isEmpty());
    EXPECT_TRUE(LOCInstrumentExchangeRate().instrumentKey.isEmpty());
}

TEST(TradingRecordsTest, FailedLoginCarriesOnlyDefaults)
{
    LOCLoginAccountInfo info;
    // Only the result is assigned. The checks below then show that the lists, texts and numbers
    // they name need no clearing before the record reports a failure.
    info.result = 4;
    EXPECT_TRUE(info.positions.isEmpty());
    EXPECT_TRUE(info.orders.isEmpty());
    EXPECT_TRUE(info.trades.isEmpty());
    EXPECT_TRUE(info.exchangeRates.isEmpty());
    EXPECT_TRUE(info.investors.isEmpty());
    EXPECT_TRUE(info.settlementContent.isEmpty());
    EXPECT_TRUE(info.settlementInfoConfirm.confirmDate.isEmpty());
    EXPECT_EQ(info.tradingAccount.available, 0.0);
    EXPECT_EQ(info.brokerTradingParams.marginPriceType, 0);
    EXPECT_EQ(info.brokerTradingParams.algorithm, 0);
    EXPECT_EQ(info.brokerTradingParams.availIncludeCloseProfit, 0);
    EXPECT_EQ(info.brokerTradingParams.optionRoyaltyPriceType, 0);
}

TEST(TradingRecordsTest, CopiesAreIndependent)
{
    LOCLoginAccountInfo info;
    LOCOrderModel order;
    order.orderKey = QStringLiteral("1|2|000000000123");
    info.orders.append(order);

    // Qt lists share their data after a copy until one side is written to, so the two writes below
    // are what puts the independence to the test.
    LOCLoginAccountInfo copy = info;
    // Changing an existing element and appending a new one are checked separately. The copy ends
    // with two orders, the first with status '3' (51), while the original keeps its single order
    // with status 0.
    copy.orders[0].status = LOCTradeOrderStatusType_Canceled;
    copy.orders.append(order);
    EXPECT_EQ(info.orders.size(), 1);
    EXPECT_EQ(int(info.orders[0].status), 0);
    EXPECT_EQ(copy.orders.size(), 2);
}
