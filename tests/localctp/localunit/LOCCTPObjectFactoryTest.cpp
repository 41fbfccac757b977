/*
 * Checks that the object factory builds a CTP object only for a kind that currently has a maker
 * installed. One test takes a single kind through its whole cycle: nothing installed, a maker
 * installed, an empty maker put in its place. The factory is driven through static calls, so what
 * is installed outlives the statement that installed it and the steps depend on their order.
 * FakeCTPObject gives the maker something to build, and the callback it stores shows which
 * argument reached it.
 */
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"

#include <gtest/gtest.h>

namespace {

// Only what the factory test needs: which callback it was made for.
class FakeCTPObject : public LOCCTPObjectBase
{
public:
    // Stores the pointer without using it, so any address will do as long as it is only compared.
    explicit FakeCTPObject(LOCTraderCallbackBase *callback)
        : callback(callback)
    {
    }
    // Every request below refuses in the same way and touches no state, so the fake has no session
    // or thread to clean up when the test drops it.
    bool reqConnect(QString, QString, QString, QString, QString, QString, QStringList) override { return false; }
    void disconnect() override {}
    LOCRequestOutcome reqUserLogin() override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqAuthenticate() override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryInvestor() override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqSettlementInfoConfirm() override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQrySettlementInfo() override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryBrokerTradingParams() override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryDayOrMonthSettlementInfo(const QString &) override
    {
        return LOCRequestOutcome::notHandedOver();
    }
    LOCRequestOutcome reqQryInstrument(const QString &) override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryTradingAccount(const QString &) override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryInvestorPosition(const QString &) override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryInstrumentMarginRate(const QString &, LOCTradeHedgeType) override
    {
        return LOCRequestOutcome::notHandedOver();
    }
    LOCRequestOutcome reqQrySettlementInfoConfirm(const QString &) override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryInstrumentCommissionRate(const QString &) override
    {
        return LOCRequestOutcome::notHandedOver();
    }
    LOCRequestOutcome reqQryOrder(const QString &) override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqQryTrade(const QString &) override { return LOCRequestOutcome::notHandedOver(); }
    LOCRequestOutcome reqOrderAction(const QString &, const QString &) override
    {
        return LOCRequestOutcome::notHandedOver();
    }
    LOCRequestOutcome reqOrderInsert(QString, QString, LOCTradeDirectionType, LOCTradeOffsetType, double, int,
                                     LOCTradeOrderPriceType, LOCTradeHedgeType) override
    {
        return LOCRequestOutcome::notHandedOver();
    }
    int getOrderInsertInterval() override { return 300; }
    int getQueryInterval() override { return 1200; }
    void setTraderCallback(LOCTraderCallbackBase *c) override { callback = c; }
    bool waitLoginResult(int) override { return false; }

    LOCTraderCallbackBase *callback;
};

TEST(LOCCTPObjectFactoryTest, BuildsOnlyInstalledKinds)
{
    // An arbitrary non-null address that is compared but never dereferenced. A real callback
    // object would add nothing here.
    auto *unit = reinterpret_cast<LOCTraderCallbackBase *>(0x10);
    // Holds only while no maker is installed for this kind, so it has to come before the install
    // below.
    EXPECT_EQ(LOCCTPObjectFactory::create(LOCCTPObjectType_QuanShang, unit), nullptr);

    // The maker captures nothing and passes on the callback given to create, so one installed
    // maker can serve different callbacks.
    LOCCTPObjectFactory::install(LOCCTPObjectType_QuanShang, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<FakeCTPObject>(callback);
    });
    auto made = LOCCTPObjectFactory::create(LOCCTPObjectType_QuanShang, unit);
    // Must be an ASSERT, because the next line dereferences the object and a null would crash the
    // test program instead of failing the test.
    ASSERT_NE(made, nullptr);
    // The downcast is valid because the maker installed above builds nothing but FakeCTPObject.
    EXPECT_EQ(static_cast<FakeCTPObject *>(made.get())->callback, unit);
    // Installing one kind must not make another available: None still yields null.
    EXPECT_EQ(LOCCTPObjectFactory::create(LOCCTPObjectType_None, unit), nullptr);

    // Installing an empty Maker takes the kind out again. It also restores the state the first
    // expectation relies on, for a repeated run in the same process.
    LOCCTPObjectFactory::install(LOCCTPObjectType_QuanShang, LOCCTPObjectFactory::Maker());
    EXPECT_EQ(LOCCTPObjectFactory::create(LOCCTPObjectType_QuanShang, unit), nullptr);
}

} // namespace
