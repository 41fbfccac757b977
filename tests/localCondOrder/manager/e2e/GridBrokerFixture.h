#pragma once

#include "DemoAccountBrokerFixture.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "support/StoreSettle.h"

#include <memory>

// A running grid at the simulated broker front, on the GUI thread of the
// test, fed by the demo account's trader data.
class GridBrokerFixture : public DemoAccountBrokerFixture
{
protected:
    void TearDown() override
    {
        if (traderData && grids)
            traderData->removeSingleAccountListener(grids.get());
        grids.reset();
        DemoAccountBrokerFixture::TearDown();
    }

    // A grid on the instrument answering each fill 5 ticks away, one
    // counter-order per chain, started.
    void startGrid(const QString &instrument)
    {
        LocalGridCondManager::Services services;
        services.traderData = traderData.get();
        services.tradeEngine = manager.get();
        services.instruments = &instruments;
        services.products = &products;
        grids = std::make_unique<LocalGridCondManager>(services);
        grids->init();
        settleStore();
        GridCondModel grid;
        grid.accountId = QStringLiteral("1");
        grid.accountName = account.accountName;
        grid.instrumentid = instrument;
        grid.buyParam = 5;
        grid.sellParam = 5;
        grid.cycleNum = 1;
        ASSERT_TRUE(grids->addGridCondInfo(grid));
        ASSERT_TRUE(grids->StartGridCond(grids->gridConds().constFirst().id));
    }

    std::unique_ptr<LocalGridCondManager> grids;
};
