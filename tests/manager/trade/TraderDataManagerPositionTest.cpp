/*
 * Checks how TraderDataManager turns loaded positions and working orders into closable volume, and
 * which instruments it reports as traded. Product, instrument and combination data sit in
 * singletons filled once for the suite, while account 1 is added and set to Normal before each
 * test. The tests push positions and orders in through the manager's slots, then query it. An
 * instrument's exchange matters, because it decides whether today's lots and older lots are closed
 * separately or as one pool.
 */
#include "TraderDataFixture.h"

#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "support/LogCapture.h"

namespace {

InstrumentModel instrumentOf(const QString &id, const QString &product, const QString &exchange)
{
    InstrumentModel instrument;
    instrument.instrumentID = id;
    instrument.productID = product;
    instrument.exchange = exchange;
    return instrument;
}

ProductModel productOf(const QString &product, const QString &exchange)
{
    ProductModel model;
    model.productID = product;
    model.exchange = exchange;
    return model;
}

} // namespace

class PositionQueryTest : public TraderDataManagerFixture
{
protected:
    // zz9999 and the legs x1 and x2 are absent from these lists, and the tests of unknown names
    // depend on that. The singletons outlive a single test, so a test that changed them would
    // affect the ones after it.
    static void SetUpTestSuite()
    {
        MarketProductManager::instance()->setProducts(
            {productOf("rb", "SHFE"), productOf("sc", "INE"), productOf("m", "DCE"), productOf("c", "DCE")});
        MarketInstrumentManager::instance()->setInstruments(
            {instrumentOf("rb2601", "rb", "SHFE"), instrumentOf("sc2601", "sc", "INE"),
             instrumentOf("m2601", "m", "DCE"), instrumentOf("m2605", "m", "DCE"), instrumentOf("c2601", "c", "DCE")});
        MarketCombinationManager::instance()->setCombinationInstrumentModel(
            {instrumentOf("SP m2601&m2605", "m", "DCE")});
    }

    void SetUp() override
    {
        manager.addAccount(accountOf(1));
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    }

    const QString id = QStringLiteral("1");
};

TEST_F(PositionQueryTest, WorkingClosesComeOffTheRightPools)
{
    // Positions give today's lots, then older ones. On SHFE and INE a plain close draws on older
    // lots alone, and a shortfall deducts nothing: 4 against 3 older lots leaves 5 and 3. On DCE
    // today's lots go first and the rest comes from the older ones: closing 7 of 5 and 3 leaves 0
    // and 1, while closing 10 empties both and reports a shortfall. An unknown instrument is
    // merged too, so even a close-today of 2 against 1 and 3 leaves 0 and 2.
    const struct {
        const char *name;
        const char *instrument;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        // What remains after the working closes: a sell close reduces the long side, a buy close
        // the short side. Several position rows for one instrument and direction are summed first.
        int longToday, longOlder, shortToday, shortOlder;
        bool shortfall;
    } cases[] = {
        {"SHFE close today", "rb2601", {positionOf("rb2601", LOCTradeDirectionType_Buy, 5, 3)},
         {orderOf("o", "rb2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 2)}, 3, 3, 0, 0, false},
        {"SHFE close takes only older lots", "rb2601", {positionOf("rb2601", LOCTradeDirectionType_Buy, 5, 3)},
         {orderOf("o", "rb2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 4)}, 5, 3, 0, 0, true},
        {"merged pools, today first", "m2601", {positionOf("m2601", LOCTradeDirectionType_Buy, 5, 3)},
         {orderOf("o", "m2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 7)}, 0, 1, 0, 0, false},
        {"merged pools shortfall", "m2601", {positionOf("m2601", LOCTradeDirectionType_Buy, 5, 3)},
         {orderOf("o", "m2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 10)}, 0, 0, 0, 0, true},
        {"INE buy close shortfall", "sc2601", {positionOf("sc2601", LOCTradeDirectionType_Sell, 0, 2)},
         {orderOf("o", "sc2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, 4)}, 0, 0, 0, 2, true},
        {"finished orders ignored", "m2601", {positionOf("m2601", LOCTradeDirectionType_Sell, 2, 2)},
         {orderOf("a", "m2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, 3, LOCTradeOrderStatusType_AllTraded),
          orderOf("b", "m2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, 3, LOCTradeOrderStatusType_Canceled),
          orderOf("c", "m2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, 1, LOCTradeOrderStatusType_PartTraded)},
         0, 0, 1, 2, false},
        {"opens and other instruments ignored", "m2601",
         {positionOf("m2601", LOCTradeDirectionType_Buy, 1, 1), positionOf("m2601", LOCTradeDirectionType_Buy, 1, 0),
          positionOf("c2601", LOCTradeDirectionType_Buy, 9, 9)},
         {orderOf("a", "m2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, 3),
          orderOf("b", "c2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3),
          orderOf("c", "m2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseYesterday, 3)},
         2, 1, 0, 0, false},
        {"unknown instrument merges pools", "zz9999", {positionOf("zz9999", LOCTradeDirectionType_Buy, 1, 3)},
         {orderOf("o", "zz9999", LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 2)}, 0, 2, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows must not inherit lots or orders: "finished orders ignored" expects no long volume,
        // although the row before it loaded 5 and 3 long lots of the same instrument.
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
        manager.slotLOCTraderPositionInit(id, c.positions);
        manager.slotLOCTraderOrderInit(id, c.orders);
        // Created after the loads, so that the shortfall message counted below belongs to the
        // query.
        LogCapture log;
        const auto answer = manager.getAccountPositionInfo(1, QString::fromLatin1(c.instrument));
        ASSERT_TRUE(answer.second);
        EXPECT_EQ(answer.first.longTodayVolume, c.longToday);
        EXPECT_EQ(answer.first.longYesterdayVolume, c.longOlder);
        EXPECT_EQ(answer.first.shortTodayVolume, c.shortToday);
        EXPECT_EQ(answer.first.shortYesterdayVolume, c.shortOlder);
        EXPECT_EQ(log.count(QStringLiteral("数量不够")) > 0, c.shortfall);
    }
}

TEST_F(PositionQueryTest, CombinationTakesTheSmallerLeg)
{
    // Buying the spread means long m2601 and short m2605. The long leg holds 1 + 3 = 4 and the
    // short leg 2 + 0 = 2, so 2 whole spreads exist. They are all reported as older volume, even
    // though the m2605 lots are today's.
    manager.slotLOCTraderPositionInit(id, {positionOf("m2601", LOCTradeDirectionType_Buy, 1, 3),
                                           positionOf("m2605", LOCTradeDirectionType_Sell, 2, 0)});
    const auto answer = manager.getAccountPositionInfo(1, QStringLiteral("SP m2601&m2605"));
    ASSERT_TRUE(answer.second);
    EXPECT_EQ(answer.first.longYesterdayVolume, 2);
    EXPECT_EQ(answer.first.longTodayVolume, 0);
    EXPECT_EQ(answer.first.shortYesterdayVolume, 0);
    // An unknown combination still succeeds, with zero volume; the query fails only when the
    // account itself is missing.
    const auto unknown = manager.getAccountPositionInfo(1, QStringLiteral("SP x1&x2"));
    EXPECT_TRUE(unknown.second);
    EXPECT_EQ(unknown.first.longYesterdayVolume, 0);
    EXPECT_FALSE(manager.getAccountPositionInfo(404, QStringLiteral("m2601")).second);
}

TEST_F(PositionQueryTest, TradingInstrumentsOfLoggedInAccountsOnce)
{
    manager.slotLOCTraderPositionInit(id, {positionOf("m2601", LOCTradeDirectionType_Buy, 1, 0),
                                           positionOf("zz9999", LOCTradeDirectionType_Buy, 1, 0)});
    manager.slotLOCTraderOrderInit(id, {orderOf("a", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1,
                                                LOCTradeOrderStatusType_Canceled),
                                        orderOf("b", "m2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1)});
    // Account 2 never reaches Normal, so its c2601 position must stay out of the list. From
    // account 1, m2601 appears once despite having both a position and an order, rb2601 counts
    // through a canceled order, and zz9999 is dropped because no instrument data exists for it.
    manager.addAccount(accountOf(2));
    manager.slotLOCTraderPositionInit(QStringLiteral("2"), {positionOf("c2601", LOCTradeDirectionType_Buy, 1, 0)});
    QStringList ids;
    for (const InstrumentModel &instrument : manager.getTradingInstrumentList())
        ids << instrument.instrumentID;
    EXPECT_EQ(ids, (QStringList{"m2601", "rb2601"}));
}
