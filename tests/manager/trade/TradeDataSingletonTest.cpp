/*
 * Checks three shared managers: repeated instance() calls give the same object, the managers start
 * empty, and new ones take their place after ExitOrder::run(). The first test reads the defaults
 * before it writes anything, so it needs managers that nothing has filled earlier in the process.
 * The second test pins the default path of the broker configuration.
 */
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "util/ExitOrder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(TradeDataSingletonTest, InstancesLiveUntilTheExitOrderEndsThem)
{
    RiskSettingManager *risk = RiskSettingManager::instance();
    EXPECT_EQ(RiskSettingManager::instance(), risk);
    EXPECT_EQ(TradeAccountInfoManager::instance(), TradeAccountInfoManager::instance());
    EXPECT_EQ(TradeBrokerInfoManager::instance(), TradeBrokerInfoManager::instance());

    // Readers before the start-up load see no limits and no windows.
    EXPECT_EQ(risk->orderCountAction, 0);
    EXPECT_EQ(risk->openRepeatInterval, 0);
    EXPECT_TRUE(TradeAccountInfoManager::instance()->accountList.isEmpty());
    EXPECT_TRUE(TradeBrokerInfoManager::instance()->brokerList.isEmpty());
    EXPECT_TRUE(TradeBrokerInfoManager::instance()->serverTypeList.isEmpty());

    // Each manager gets a mark that a fresh one lacks. Comparing pointers would not do, as a new
    // object may get the old address.
    risk->orderCountLimit = 9;
    TradeAccountInfoManager::instance()->accountList.append(AccountModel());
    TradeBrokerInfoManager::instance()->brokerList.append(BrokerModel());
    // After this call risk may no longer name the live manager, so the checks below ask instance()
    // again.
    ExitOrder::run();

    // The teardowns cleared the holders: the next use builds fresh managers.
    EXPECT_EQ(RiskSettingManager::instance()->orderCountLimit, 0);
    EXPECT_TRUE(TradeAccountInfoManager::instance()->accountList.isEmpty());
    EXPECT_TRUE(TradeBrokerInfoManager::instance()->brokerList.isEmpty());
}

TEST(TradeDataSingletonTest, BrokerConfigurationLiesInTheApplicationDirectory)
{
    EXPECT_EQ(TradeBrokerInfoManager::defaultBrokerConfigFile(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/BrokerConfig.ini"));
}
