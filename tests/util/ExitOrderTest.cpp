#include "util/ExitOrder.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ExitOrderTest, RunsHighestPlaceFirstAndOnlyOnce)
{
    std::vector<int> ended;
    // Registered in the order the singletons happen to be created.
    const ExitOrder::Place created[] = {
        ExitOrder::MarketManagerPlace, ExitOrder::PopupManagePlace,
        ExitOrder::UserSettingManagerPlace, ExitOrder::LogManagerPlace,
        ExitOrder::LocalDBManagerPlace};
    for (ExitOrder::Place place : created)
        ExitOrder::registerTeardown(place, [&ended, place] { ended.push_back(place); });

    ExitOrder::run();
    EXPECT_EQ(ended, (std::vector<int>{23, 13, 12, 6, 1}));

    ExitOrder::run();
    EXPECT_EQ(ended.size(), 5u);
}

TEST(ExitOrderTest, TeardownMayRegisterAnotherWithoutDeadlock)
{
    std::vector<int> ended;
    ExitOrder::registerTeardown(ExitOrder::TraderDataManagerPlace, [&ended] {
        ended.push_back(22);
        ExitOrder::registerTeardown(ExitOrder::PopupManagePlace, [&ended] { ended.push_back(1); });
    });
    ExitOrder::run();
    EXPECT_EQ(ended, (std::vector<int>{22, 1}));
}
