#include "localStrategy/LocalStrategyManager.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

// A timed strategy against the simulated broker front through a real trading
// unit: fills that race the strategy's own cancels are counted, and the
// account never trades more than the strategy's total.
class StrategyOverExecutionTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        const AccountModel account = demoAccount(1, 1);
        ASSERT_TRUE(traderData->addAccount(account));
        unit = loggedIn(account);
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        ASSERT_TRUE(waitFor([&] { return traderData->findTraderDataByID("1")->status == TraderStatus_Normal; }));
        ASSERT_TRUE(waitFor([&] { return !traderData->findTraderDataByID("1")->settlementUnconfirmed; }));
        ASSERT_TRUE(front.control("fill-limit 3").startsWith("OK"));
        ASSERT_TRUE(front.control("set-price rb2405 3600").startsWith("OK"));

        LocalStrategyManager::Services services;
        services.traderData = traderData.get();
        services.engine = manager.get();
        services.findInstrument = [](const QString &id) -> std::optional<InstrumentModel> {
            InstrumentModel instrument;
            instrument.instrumentID = id;
            instrument.priceTick = 1;
            instrument.maxLimitOrderVolume = 100;
            return instrument;
        };
        services.findProduct = [](const InstrumentModel &) -> std::optional<ProductModel> {
            ProductModel product;
            product.productID = QStringLiteral("rb");
            product.tradeStatus = 2;
            return product;
        };
        services.registerQuotes = [](IQuoteDataListener *, const QStringList &, const QStringList &,
                                     const QStringList &) {};
        strategies = std::make_unique<LocalStrategyManager>(services);
        strategies->init();
    }

    void TearDown() override
    {
        strategies.reset();
        if (unit)
            manager->stopTrading({demoAccount(1, 1)}, {});
        traderData.reset();
        TradeEngineFixture::TearDown();
    }

    // A split-by-time buy at the counter price in one slice, chased every
    // second.
    void startSplitTime(int total)
    {
        StrategyModel model;
        model.strategyType = QStringLiteral("定时拆单");
        model.param = QStringLiteral("1;%1;对;0;追;50").arg(total);
        model.order.instrumentId = QStringLiteral("rb2405");
        model.order.accountKey = QStringLiteral("1");
        model.order.accountName = QStringLiteral("880001");
        model.order.volume = total;
        strategies->addStrategy(model);
        ASSERT_TRUE(waitFor([&] { return strategies->heldQuoteIds() == QStringList{"rb2405"}; }));
        InstrumentQuoteModel quote;
        quote.instrumentID = QStringLiteral("rb2405");
        quote.askPrice1 = 3501;
        quote.bidPrice1 = 3499;
        quote.lastPrice = 3500;
        strategies->onSimpleQuotePushed(quote);
    }

    StrategyModel strategy() { return strategies->strategyModels().value(0); }

    int brokerTraded()
    {
        int sum = 0;
        const std::optional<TraderData> account = traderData->findTraderDataByID("1");
        for (const LOCTradeModel &trade : account->trades)
            sum += trade.volume;
        return sum;
    }

    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    std::shared_ptr<LOCTradeProcessUnit> unit;
    std::unique_ptr<LocalStrategyManager> strategies;
};

TEST_F(StrategyOverExecutionTest, FillAfterTheCancelWasSentCountsAndNothingIsReSentBeforeTheOrderEnds)
{
    // The cancel goes out but the broker never answers it.
    ASSERT_TRUE(front.control("silence ReqOrderAction on").startsWith("OK"));
    startSplitTime(10);
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderAction").size() == 1; }, 15000));

    // The resting order now trades 3 lots at a time, every fill after the
    // cancel went out: each counts, and the order it meant to replace still
    // works, so nothing is sent in its place.
    ASSERT_TRUE(front.control("set-price rb2405 3400").startsWith("OK"));
    EXPECT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Finished; }, 15000));
    EXPECT_EQ(strategy().tradedVolume, 10);
    EXPECT_EQ(front.received("ReqOrderInsert").size(), 1);
    EXPECT_EQ(brokerTraded(), 10);
}

TEST_F(StrategyOverExecutionTest, ChasedSlicesWithRacingFillsNeverTradeMoreThanTheTotal)
{
    startSplitTime(30);
    // Out of the market, the slice is cancelled and sent again each second.
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() >= 2; }, 15000));
    // Now the front matches resting orders every 200 ms, one lot at a time:
    // the remainders keep trading while the strategy cancels them.
    ASSERT_TRUE(front.control("fill-limit 1").startsWith("OK"));
    ASSERT_TRUE(front.control("set-price rb2405 3400").startsWith("OK"));
    EXPECT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Finished; }, 40000));
    EXPECT_EQ(strategy().tradedVolume, 30);
    EXPECT_EQ(brokerTraded(), 30);
    // Chased while it traded: each re-send covered only what was left.
    EXPECT_GE(front.received("ReqOrderInsert").size(), 3);
    int working = 0;
    const std::optional<TraderData> account = traderData->findTraderDataByID("1");
    for (const LOCOrderModel &order : account->orders)
        working += order.status == LOCTradeOrderStatusType_NoTrade || order.status == LOCTradeOrderStatusType_PartTraded;
    EXPECT_EQ(working, 0);
}
