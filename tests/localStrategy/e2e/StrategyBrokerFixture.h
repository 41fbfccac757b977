#pragma once

#include "StrategyBrokerServices.h"
#include "localStrategy/LocalStrategyManager.h"
#include "localctp/localunit/BrokerLinkDrop.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/ThreadCall.h"

// Strategies against the simulated broker front through a real trading unit:
// the demo account logged in with its statement confirmed, rb2405 traded at
// 4000 by the front, at most 3 lots per fill, and the strategy manager on its
// own thread with rb2405 quoted by the test (ask 3901, bid 3899: inside the
// day's limits of 3712 to 4270, which the front holds orders to).
class StrategyBrokerFixture : public TradeEngineFixture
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
        ASSERT_TRUE(front.control("set-price rb2405 4000").startsWith("OK"));

        strategies = std::make_unique<LocalStrategyManager>(strategyBrokerServices(traderData.get(), manager.get()));
        strategies->init();
    }

    void TearDown() override
    {
        // The account stops first: each request a strategy still has in
        // flight completes then, on that strategy's thread while it still
        // runs, and its wrapper is freed there. Strategies ended first left
        // the answers to their last sends for threads that had gone, and
        // those wrappers and commands were never freed.
        if (unit)
            manager->stopTrading({demoAccount(1, 1)}, {});
        strategies.reset();
        traderData.reset();
        TradeEngineFixture::TearDown();
    }

    // A split-by-time buy at the counter price in one slice, chased every
    // second.
    void startSplitTime(int total)
    {
        startBuy(QStringLiteral("定时拆单"), QStringLiteral("1;%1;对;0;追;50").arg(total), total);
    }

    // A buy of the total through a strategy of that type and parameters.
    void startBuy(const QString &type, const QString &param, int total)
    {
        StrategyModel model;
        model.strategyType = type;
        model.param = param;
        model.order.instrumentId = QStringLiteral("rb2405");
        model.order.accountKey = QStringLiteral("1");
        model.order.accountName = QStringLiteral("880001");
        model.order.volume = total;
        strategies->addStrategy(model);
        ASSERT_TRUE(waitFor([&] { return strategies->heldQuoteIds() == QStringList{"rb2405"}; }));
        handQuote(*strategies, QStringLiteral("rb2405"), 3899, 3901);
    }

    StrategyModel strategy() { return strategies->strategyModels().value(0); }

    // Fills lots of the order at the front.
    bool fillAtFront(const LOCOrderModel &order, int volume)
    {
        return front.control(QStringLiteral("fill %1 %2").arg(order.orderSysId.trimmed()).arg(volume)).startsWith("OK");
    }

    // A buy of the total (6 unless given) by the strategy, paused once its
    // first child rests at the front; the child is given back as the account
    // listed it.
    void pausedWithItsFirstChildResting(const QString &type, const QString &param, LOCOrderModel *child,
                                        int total = 6)
    {
        startBuy(type, param, total);
        ASSERT_TRUE(waitFor([&] {
            trade();
            return oneOrderResting();
        }));
        emit strategies->signalchangeStatus(0, StrategyStatus_Pause);
        ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Paused; }));
        *child = traderData->findTraderDataByID("1")->orders.first();
    }

    // The same with a first child of lots, of which 1 then fills, which the
    // paused strategy counts.
    void pausedWithItsFirstChildPartlyFilled(const QString &type, const QString &param, int lots, LOCOrderModel *child)
    {
        pausedWithItsFirstChildResting(type, param, child);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(child->volume, lots);
        ASSERT_TRUE(fillAtFront(*child, 1));
        ASSERT_TRUE(waitFor([&] { return strategy().tradedVolume == 1; }));
    }

    bool strategyLogged(const QString &text) { return !strategy().logs.filter(text).isEmpty(); }

    // The market trades on: a quote whose volume of the day grows by a
    // step of the VWAP's (a resumed strategy registers its quotes anew,
    // which a market-data manager answers with a quote).
    void trade()
    {
        marketVolume += 10;
        handQuote(*strategies, QStringLiteral("rb2405"), 3899, 3901, marketVolume);
    }

    int brokerTraded()
    {
        int sum = 0;
        const std::optional<TraderData> account = traderData->findTraderDataByID("1");
        for (const LOCTradeModel &trade : account->trades)
            sum += trade.volume;
        return sum;
    }

    // Whether the account lists one order, accepted by the exchange.
    bool oneOrderResting()
    {
        const std::optional<TraderData> account = traderData->findTraderDataByID("1");
        return account->orders.size() == 1 && !account->orders.first().orderSysId.isEmpty();
    }

    // One turn of the strategy manager's table timer, on the manager's
    // thread, which owns the strategies and frees them.
    void tableTurn()
    {
        ThreadCall::run(strategies.get(), [this] { strategies->tableTurn(); });
    }

    // Whether the manager may let go of the strategy, asked on its thread.
    bool releasable(BaseStrategy *strategy)
    {
        bool releasable = false;
        ThreadCall::run(strategies.get(), [&] { releasable = strategy->isReleasable(); });
        return releasable;
    }

    // The trader logs the account out.
    bool logout()
    {
        int result = -1;
        manager->stopTrading({demoAccount(1, 1)}, [&](LOCTradeCommandBase *command) { result = command->result; });
        return waitFor([&] { return result == 0; });
    }

    void reconnectAfter(const std::function<void()> &whileDown)
    {
        const AccountModel account = demoAccount(1, 1);
        ASSERT_TRUE(reconnectAccount(front, *manager, *traderData, account, whileDown,
                                     [&] { return unit = loggedIn(account); }));
    }

    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    std::shared_ptr<LOCTradeProcessUnit> unit;
    std::unique_ptr<LocalStrategyManager> strategies;
    int marketVolume = 1000;
};

