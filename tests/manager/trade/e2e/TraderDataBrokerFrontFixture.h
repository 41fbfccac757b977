/*
 * Runs the simulated-front trading fixture with a TraderDataManager on top, so that a test can
 * compare what the front does with what the trader data reports. SetUp puts the manager over the
 * engine, registers the listener the derived test supplies and adds the account; readyToOrder()
 * then logs in.
 */
#pragma once

#include "BrokerFrontTradingFixture.h"

#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <memory>

// Trading at the simulated front as the trader data sees it: the demo
// account added, the test's listener registered.
class TraderDataBrokerFrontFixture : public BrokerFrontTradingFixture
{
protected:
    void SetUp() override
    {
        BrokerFrontTradingFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        traderData->addSingleAccountListener(&listener());
        ASSERT_TRUE(traderData->addAccount(account));
    }

    void TearDown() override
    {
        if (traderData) {
            // Null when SetUp returned early. The trader data holds the engine's raw pointer, so
            // it goes before the base fixture is torn down.
            manager->stopTrading({account}, {});
            traderData->removeSingleAccountListener(&listener());
            traderData.reset();
        }
        BrokerFrontTradingFixture::TearDown();
    }

    virtual ITraderDataSingleAccountListener &listener() = 0;

    TraderData view() { return *traderData->findTraderDataByID(QStringLiteral("1")); }

    // The account logged in, its statement confirmed, ready to order rebar
    // at 3900.
    std::shared_ptr<LOCTradeProcessUnit> readyToOrder()
    {
        std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
        if (unit && unit->statement().settlementConfirmRequired())
            confirmSettlement(unit);
        control("set-price rb2405 3900");
        return unit;
    }

    QString frontDay() { return front.status().value("tradingDay").toString(); }

    const AccountModel account = demoAccount(1, 1);
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
};
