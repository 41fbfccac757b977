#include "BrokerFrontTradingFixture.h"

#include "localctp/localunit/BrokerBooks.h"

#include <atomic>

namespace {

// The overseas broker dates each fill by its exchange's own calendar, which
// may still be on the day before the one its latest login gave. Such a fill
// is a fill all the same: the books count it once, as the front does.
class ExchangeDatedFillBrokerFrontTest : public BrokerFrontTradingFixture
{
protected:
    void SetUp() override
    {
        BrokerFrontTradingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstrumentModel gold;
        gold.instrumentID = "GC2404.COMEX";
        gold.exchange = "COMEX";
        gold.volumeMultiple = 100;
        MarketInstrumentManager::instance()->setInstruments({gold});
        // Three logins: queries a tenth of a second apart, not a second.
        control("query-rate all 100");
        QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderTrade, manager.get(),
                         [this](QString, LOCTradeModel) { ++fillsTold; }, Qt::DirectConnection);
    }

    std::shared_ptr<LOCTradeProcessUnit> logIn()
    {
        std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
        if (unit && unit->settlementConfirmRequired)
            confirmSettlement(unit);
        return unit;
    }

    // The front's books against the unit's; empty when they agree.
    QString difference(const LOCTradeProcessUnit &unit)
    {
        const BrokerBooks atFront = BrokerBooks::ofFront(front, "7777", account.accountName, true);
        const BrokerBooks atUnit = BrokerBooks::of(unit.ordersCopy(), unit.tradesCopy(), unit.positionsCopy());
        if (atUnit == atFront)
            return QString();
        return QString("\nfront:\n%1\nunit:\n%2").arg(atFront.describe(), atUnit.describe());
    }

    const AccountModel account = demoAccount(1, LOCCTPObjectType_KivOuter);
    std::atomic<int> fillsTold{0};
};

TEST_F(ExchangeDatedFillBrokerFrontTest, AFillDatedTheDayBeforeTheLoginsIsCountedOnce)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = logIn();
    ASSERT_TRUE(unit);
    const QString firstDay = QString::number(manager->tradingDayOf(QStringLiteral("1")));
    // The link drops overnight; the broker's next login gives the next day.
    control("drop " + account.accountName);
    ASSERT_TRUE(waitFor([&] { return unit->unitState == LOCTradeProcessUnit::UnitState_Disconnected; }));
    const QString nextDay = front.control("next-day").mid(3);
    unit = logIn();
    ASSERT_TRUE(unit);
    ASSERT_EQ(QString::number(manager->tradingDayOf(QStringLiteral("1"))), nextDay);

    // The exchange's calendar still says the first day.
    control("exchange-day " + firstDay);
    control("set-price GC2404 2050");
    order(account, "GC2404.COMEX", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2060, 1,
          LOCTradeOrderStatusType_AllTraded);
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    const QList<LOCTradeModel> fills = unit->tradesCopy();
    ASSERT_EQ(fills.size(), 1);
    EXPECT_EQ(fills.first().tradingDay, firstDay);
    EXPECT_TRUE(waitFor([&] { return fillsTold == 1; })) << fillsTold;

    // A login of the same day lists it again: known, not told again.
    control("drop " + account.accountName);
    ASSERT_TRUE(waitFor([&] { return unit->unitState == LOCTradeProcessUnit::UnitState_Disconnected; }));
    unit = logIn();
    ASSERT_TRUE(unit);
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    EXPECT_EQ(unit->tradesCopy().size(), 1);
    EXPECT_EQ(fillsTold, 1);
}

} // namespace
