#include "BrokerFrontTradingFixture.h"

#include "localctp/localunit/BrokerBooks.h"

#include <QTime>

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
        if (unit && unit->statement().settlementConfirmRequired())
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
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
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
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    unit = logIn();
    ASSERT_TRUE(unit);
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    EXPECT_EQ(unit->tradesCopy().size(), 1);
    EXPECT_EQ(fillsTold, 1);
}

// After the broker's day changes it numbers an exchange's fills from 1
// again, while that exchange's date has not moved; its login of the new day
// lists the exchange date's fills, the day before's among them. A fill the
// new day's login lists again is counted once; a new fill that repeats the
// exchange, trade id, side and exchange date of one of the day before (but
// not its order or its time) is counted.
TEST_F(ExchangeDatedFillBrokerFrontTest, AFillListedAgainCountsOnceAndOneNumberedAfreshCounts)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = logIn();
    ASSERT_TRUE(unit);
    const QString exchangeDate = QString::number(manager->tradingDayOf(QStringLiteral("1")));
    control("exchange-day " + exchangeDate);
    control("set-price GC2404 2050");
    const auto buyGold = [&] {
        return order(account, "GC2404.COMEX", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2060, 1,
                     LOCTradeOrderStatusType_AllTraded);
    };
    const LOCOrderModel first = buyGold();
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    ASSERT_EQ(unit->tradesCopy().size(), 1);
    const LOCTradeModel firstFill = unit->tradesCopy().first();
    EXPECT_TRUE(waitFor([&] { return fillsTold == 1; })) << fillsTold;

    // The link drops overnight; the broker's next day lists the exchange
    // date's fill again.
    control("drop " + account.accountName);
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    const QString nextDay = front.control("next-day").mid(3);
    // Hours pass at a real front: the new day's fills are made at other
    // moments of the exchange's date than the day before's.
    ASSERT_TRUE(waitFor([&] { return QTime::currentTime().toString("hh:mm:ss") != firstFill.tradeTime; }));
    unit = logIn();
    ASSERT_TRUE(unit);
    ASSERT_EQ(QString::number(manager->tradingDayOf(QStringLiteral("1"))), nextDay);
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    EXPECT_EQ(unit->tradesCopy().size(), 1);
    EXPECT_EQ(fillsTold, 1) << "a fill listed again was told again";

    // Renumbered: the same trade id, exchange, side and exchange date.
    const LOCOrderModel second = buyGold();
    EXPECT_NE(second.orderSysId, first.orderSysId);
    EXPECT_TRUE(waitFor([&] { return fillsTold == 2; })) << fillsTold;
    EXPECT_TRUE(waitFor([&] { return unit->tradesCopy().size() == 2; })) << unit->tradesCopy().size();
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    for (const LOCTradeModel &fill : unit->tradesCopy()) {
        EXPECT_EQ(fill.tradeIdOfFill, firstFill.tradeIdOfFill);
        EXPECT_EQ(fill.tradingDay, exchangeDate);
    }
}

} // namespace
