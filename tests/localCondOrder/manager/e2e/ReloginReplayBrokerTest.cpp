#include "GridBrokerFixture.h"
#include "localStrategy/LocalStrategyManager.h"
#include "localStrategy/e2e/StrategyBrokerServices.h"

#include <memory>

// A grid answering the fills of rb2409 and a TWAP buying rb2405 run at the
// simulated broker front through one lost link, after which the front
// replays the whole day only behind the login's lists.
class ReloginReplayBrokerTest : public GridBrokerFixture
{
protected:
    void TearDown() override
    {
        strategies.reset();
        GridBrokerFixture::TearDown();
    }

    // A TWAP buying 4 rb2405 in two slices of 2, twenty seconds apart, at the
    // queue price of the quote handed in (bid 3899).
    void startTwap()
    {
        LocalStrategyManager::Services services = strategyBrokerServices(traderData.get(), manager.get());
        // Slices of exactly 2 lots.
        services.randomSource = [] { return 0u; };
        strategies = std::make_unique<LocalStrategyManager>(services);
        strategies->init();
        StrategyModel model;
        model.strategyType = QStringLiteral("TWAP");
        model.param = QStringLiteral("40;5;2;2;对");
        model.order.instrumentId = QStringLiteral("rb2405");
        model.order.accountKey = QStringLiteral("1");
        model.order.accountName = account.accountName;
        model.order.volume = 4;
        strategies->addStrategy(model);
        ASSERT_TRUE(waitFor([&] { return strategies->heldQuoteIds() == QStringList{"rb2405"}; }));
        handQuote(*strategies, QStringLiteral("rb2405"), 3899, 3901);
    }

    StrategyModel twap() { return strategies->strategyModels().value(0); }

    std::unique_ptr<LocalStrategyManager> strategies;
};

TEST_F(ReloginReplayBrokerTest, GridAndTwapSendNothingTwice)
{
    loginDemo();
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2409 3950")).startsWith("OK"));
    startGrid(QStringLiteral("rb2409"));
    startTwap();
    // The TWAP's first slice rests above the market's price; then it trades.
    ASSERT_TRUE(waitFor([&] { return frontInserts().size() == 1; }, 15000));
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3899")).startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return twap().tradedVolume == 2; }, 15000));
    // The user's buy of rb2409 trades, the grid answers it.
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2409"), LOCTradeDirectionType_Buy,
                            LOCTradeOffsetType_Open, 3950, 1, 5, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] { return frontInserts().size() == 3; }, 15000));
    EXPECT_EQ(frontInserts().at(2), QStringLiteral("rb2409 1 3 1 3955"));

    ASSERT_NO_FATAL_FAILURE(reconnectWithLateReplay());
    ASSERT_NO_FATAL_FAILURE(waitForWhatTheFrontSent(777));
    EXPECT_EQ(frontInserts().size(), 4);
    EXPECT_EQ(twap().tradedVolume, 2);

    // The second slice goes out on time and trades; the TWAP ends with its
    // total, each order once.
    ASSERT_TRUE(waitFor([&] { return twap().status == StrategyStatus_Finished; }, 30000)) << twap().status;
    EXPECT_EQ(twap().tradedVolume, 4);
    EXPECT_EQ(frontInserts(), (QStringList{"rb2405 0 0 2 3899", "rb2409 0 0 1 3950", "rb2409 1 3 1 3955",
                                           "rb2409 0 0 1 3750", "rb2405 0 0 2 3899"}));
    EXPECT_TRUE(front.received(QStringLiteral("ReqOrderAction")).isEmpty());
    int bought = 0;
    for (const LOCTradeModel &trade : view().trades) {
        if (trade.instrumentId == "rb2405" && trade.direction == LOCTradeDirectionType_Buy)
            bought += trade.volume;
    }
    EXPECT_EQ(bought, 4);
}
