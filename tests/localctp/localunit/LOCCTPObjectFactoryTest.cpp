#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"

#include <gtest/gtest.h>

namespace {

// Only what the factory test needs: which callback it was made for.
class FakeCTPObject : public LOCCTPObjectBase
{
public:
    explicit FakeCTPObject(LOCTraderCallbackBase *callback)
        : callback(callback)
    {
    }
    bool reqConnect(QString, QString, QString, QString, QString, QString, QStringList) override { return false; }
    void disconnect() override {}
    bool reqUserLogin() override { return false; }
    bool reqAuthenticate() override { return false; }
    bool reqQryInvestor() override { return false; }
    bool reqSettlementInfoConfirm() override { return false; }
    bool reqQrySettlementInfo() override { return false; }
    bool reqQryBrokerTradingParams() override { return false; }
    bool reqQryDayOrMonthSettlementInfo(const QString &) override { return false; }
    bool reqQryInstrument(const QString &) override { return false; }
    bool reqQryTradingAccount(const QString &) override { return false; }
    bool reqQryInvestorPosition(const QString &) override { return false; }
    bool reqQryInstrumentMarginRate(const QString &, LOCTradeHedgeType) override { return false; }
    bool reqQrySettlementInfoConfirm(const QString &) override { return false; }
    bool reqQryInstrumentCommissionRate(const QString &) override { return false; }
    bool reqQryOrder(const QString &) override { return false; }
    bool reqQryTrade(const QString &) override { return false; }
    bool reqOrderAction(const QString &, const QString &) override { return false; }
    bool reqOrderInsert(QString, QString, LOCTradeDirectionType, LOCTradeOffsetType, double, int,
                        LOCTradeOrderPriceType, LOCTradeHedgeType) override
    {
        return false;
    }
    int getOrderInsertInterval() override { return 300; }
    int getQueryInterval() override { return 1200; }
    void setTraderCallback(LOCTraderCallbackBase *c) override { callback = c; }
    bool waitLoginResult(int) override { return false; }

    LOCTraderCallbackBase *callback;
};

TEST(LOCCTPObjectFactoryTest, BuildsOnlyInstalledKinds)
{
    auto *unit = reinterpret_cast<LOCTraderCallbackBase *>(0x10);
    EXPECT_EQ(LOCCTPObjectFactory::create(LOCCTPObjectType_QuanShang, unit), nullptr);

    LOCCTPObjectFactory::install(LOCCTPObjectType_QuanShang, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<FakeCTPObject>(callback);
    });
    auto made = LOCCTPObjectFactory::create(LOCCTPObjectType_QuanShang, unit);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<FakeCTPObject *>(made.get())->callback, unit);
    EXPECT_EQ(LOCCTPObjectFactory::create(LOCCTPObjectType_None, unit), nullptr);

    LOCCTPObjectFactory::install(LOCCTPObjectType_QuanShang, LOCCTPObjectFactory::Maker());
    EXPECT_EQ(LOCCTPObjectFactory::create(LOCCTPObjectType_QuanShang, unit), nullptr);
}

} // namespace
