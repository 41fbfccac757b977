#include "TraderDataBrokerFrontFixture.h"

#include "FrontFigures.h"
#include "localctp/localunit/BrokerBooks.h"
#include "support/CaseName.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>

namespace {

// What reached the listeners of the trader data.
class DayListener : public ITraderDataSingleAccountListener
{
public:
    void tradingDayChanged(TraderData *, const QString &tradingDay) override
    {
        days.append(tradingDay);
    }
    void tradeChanged(TraderData *, const QList<LOCTradeModel> &trades, TraderDataManagerTypes::TradeChangeType type) override
    {
        if (type == TraderDataManagerTypes::TradeChangeType_Add)
            added += trades.size();
    }
    // Once watching: the keys of the working orders listed, in lists and
    // changes alike.
    void orderChanged(TraderData *, const QList<LOCOrderModel> &orders, TraderDataManagerTypes::OrderChangeType) override
    {
        for (const LOCOrderModel &order : orders) {
            if (watching && !isFinal(order.status))
                workingListed.append(order.orderKey);
        }
    }

    QStringList days;
    int added = 0;
    bool watching = false;
    QStringList workingListed;
};

// A front that stays connected into the next trading day (a night session
// belongs to it): the account keeps its login, and its books become those a
// login of the new day lists, at the unit and in the trader data alike.
class TradingDayBrokerFrontTest : public TraderDataBrokerFrontFixture
{
protected:
    ITraderDataSingleAccountListener &listener() override { return days; }

    LOCOrderModel buy(double price, LOCTradeOrderStatusType until)
    {
        return order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, price, 1, until);
    }

    // The fronts' books against the unit's and the trader data's.
    QString difference(const LOCTradeProcessUnit &unit)
    {
        const BrokerBooks atFront = BrokerBooks::ofFront(front, "9999", account.accountName, false);
        const BrokerBooks atUnit = BrokerBooks::of(unit.ordersCopy(), unit.tradesCopy(), unit.positionsCopy());
        const TraderData data = view();
        const BrokerBooks atTraderData = BrokerBooks::of(data.orders, data.trades, data.positions);
        QString text;
        if (!(atUnit == atFront))
            text += QString("\nfront:\n%1\nunit:\n%2").arg(atFront.describe(), atUnit.describe());
        if (!(atTraderData == atFront))
            text += QString("\nfront:\n%1\ntrader data:\n%2").arg(atFront.describe(), atTraderData.describe());
        return text;
    }

    int sessionsAtTheFront() { return front.status().value("sessions").toArray().size(); }

    // A day at the front: one lot bought and filled, two resting unfilled;
    // the books agree, and the funds and the position's margin, whose queries
    // the day asked have been answered. The working order, none if it never
    // rested.
    LOCOrderModel aDayOfTrading(const std::shared_ptr<LOCTradeProcessUnit> &unit)
    {
        buy(3950, LOCTradeOrderStatusType_AllTraded);
        const LOCOrderModel working = order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                            3790, 2, LOCTradeOrderStatusType_NoTrade);
        EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
        QString figuresApart;
        EXPECT_TRUE(waitFor([&] {
            figuresApart = figures.fundsDifference(account) + figures.positionsDifference(account, *unit, true);
            return figuresApart.isEmpty();
        })) << qPrintable(figuresApart);
        return working;
    }

    // The lines of the user's log view that hold the text, as the units
    // made after the call write them.
    std::function<int(const QString &)> userLogCounter()
    {
        auto lines = std::make_shared<std::pair<std::mutex, QStringList>>();
        manager->unitOutside.userLog = [lines](int, const QString &text) {
            std::lock_guard<std::mutex> lock(lines->first);
            lines->second.append(text);
        };
        return [lines](const QString &text) {
            std::lock_guard<std::mutex> lock(lines->first);
            int count = 0;
            for (const QString &line : lines->second)
                count += line.contains(text) ? 1 : 0;
            return count;
        };
    }

    void dropped(const std::shared_ptr<LOCTradeProcessUnit> &unit)
    {
        control("drop " + account.accountName);
        EXPECT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    }

    DayListener days;
    FrontFigures figures{*manager, front};
};

TEST_F(TradingDayBrokerFrontTest, ANewTradingDayWithoutALoginRollsTheBooksAndCountsItsFills)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    // The day: a fill (the exchange's first trade id), a cancelled order and
    // one still working at the close.
    const LOCOrderModel filledYesterday = buy(3950, LOCTradeOrderStatusType_AllTraded);
    cancel(account, buy(3800, LOCTradeOrderStatusType_NoTrade));
    buy(3790, LOCTradeOrderStatusType_NoTrade);
    ASSERT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    const QList<LOCTradeModel> yesterday = unit->tradesCopy();
    ASSERT_EQ(yesterday.size(), 1);
    const int sessionId = unit->session().sessionId();
    const int sessions = sessionsAtTheFront();
    const int day = manager->tradingDayOf(QStringLiteral("1"));
    ASSERT_GT(day, 0);

    const QString nextDay = front.control("next-day").mid(3);
    // The new day's first fill repeats yesterday's exchange, trade id and
    // side: it is another fill all the same.
    const LOCOrderModel filledToday = buy(3950, LOCTradeOrderStatusType_AllTraded);
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    const QList<LOCTradeModel> today = unit->tradesCopy();
    ASSERT_EQ(today.size(), 1);
    EXPECT_EQ(today.first().tradeIdOfFill, yesterday.first().tradeIdOfFill);
    EXPECT_EQ(today.first().tradingDay, nextDay);
    EXPECT_EQ(today.first().orderKey, filledToday.orderKey);

    // Yesterday's lots are yesterday's: 3 held before, 1 bought yesterday;
    // today's lot is the one bought today (SHFE closes them apart).
    const auto rbLong = [](const QList<LOCInvestorPositionModel> &positions) {
        for (const LOCInvestorPositionModel &p : positions) {
            if (p.instrumentId == "rb2405" && p.direction == LOCTradeDirectionType_Buy)
                return p;
        }
        return LOCInvestorPositionModel();
    };
    for (const LOCInvestorPositionModel &p : {rbLong(unit->positionsCopy()), rbLong(view().positions)}) {
        EXPECT_EQ(p.position, 5);
        EXPECT_EQ(p.yesterdayVolume, 4);
        EXPECT_EQ(p.todayVolume, 1);
    }
    // None of yesterday's orders is listed, working or not.
    for (const QList<LOCOrderModel> &orders : {unit->ordersCopy(), view().orders}) {
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders.first().orderKey, filledToday.orderKey);
    }
    EXPECT_NE(filledYesterday.orderKey, filledToday.orderKey);
    // All without a login: the same session, and the day told once.
    EXPECT_EQ(unit->session().sessionId(), sessionId);
    EXPECT_EQ(manager->findUnit(QStringLiteral("1")), unit);
    EXPECT_EQ(sessionsAtTheFront(), sessions);
    EXPECT_EQ(manager->tradingDayOf(QStringLiteral("1")), nextDay.toInt());
    EXPECT_EQ(days.days, QStringList{nextDay});
    EXPECT_EQ(days.added, 2);
    EXPECT_EQ(view().tradingAccount.tradingDay, nextDay);
}

// A login of a later day than the account's last tells the day once, before
// its lists; the first login of all tells none.
TEST_F(TradingDayBrokerFrontTest, ALoginOfALaterDayTellsTheDayOnce)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    buy(3950, LOCTradeOrderStatusType_AllTraded);
    EXPECT_TRUE(days.days.isEmpty());

    control("drop " + account.accountName);
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    const QString nextDay = front.control("next-day").mid(3);
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    EXPECT_EQ(days.days, QStringList{nextDay});
    EXPECT_EQ(manager->tradingDayOf(QStringLiteral("1")), nextDay.toInt());
    EXPECT_TRUE(view().orders.isEmpty());
    EXPECT_EQ(days.added, 1);
}

// Every way a new trading day reaches the account - a return of the day, a
// login of the day, a re-login during which the day changed, the funds or a
// position answer of the day met before anything else of it - leaves the
// unit's books and the trader data's as a login of the new day lists them
// (no order of the day before listed, working or not, no fill of it, its
// lots yesterday's), without waiting for anything more, and tells the day
// once.
// The doors of a new day, by the index of the parameter.
const char *const kDoors[] = {
    "a return of the new day",
    "the funds answer, before any return of the day",
    "a position answer, before any return of the day",
    "a login of the new day",
    "a re-login whose lists are of the new day, the day before's returns replayed after them",
    "a re-login whose day changed after its position list, its later lists empty",
};

class TradingDayDoorTest : public TradingDayBrokerFrontTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TradingDayDoorTest, EveryDoorOfANewDayLeavesTheBooksOfThatDay)
{
    using Unit = std::shared_ptr<LOCTradeProcessUnit>;
    // What opens the new day once the account has traded its day, one a
    // door of kDoors; each leaves the day's working order (working) untouched.
    const std::function<Unit(const Unit &)> doors[] = {
        [this](const Unit &unit) {
            control("next-day");
            buy(3950, LOCTradeOrderStatusType_AllTraded);
            return unit;
        },
        [this](const Unit &unit) {
            control("next-day-on ReqQryTradingAccount");
            // An order of the day before moves money: the funds are asked.
            // Not waited for: the day may end before it is seen resting.
            manager->reqOrderInsert(QStringLiteral("1"), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                    3780, 1, ++orderRef, LOCTradeOrderPriceType_LimitPrice,
                                    LOCTradeHedgeType_Speculation, {});
            return unit;
        },
        [this](const Unit &unit) {
            const LOCOrderModel other = order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                              3785, 2, LOCTradeOrderStatusType_NoTrade);
            control("next-day-on ReqQryInvestorPosition");
            // A fill of the day before moves the position: its figures are
            // asked after the funds.
            control("fill " + other.orderSysId + " 1");
            return unit;
        },
        [this](const Unit &unit) {
            dropped(unit);
            control("next-day");
            return loggedIn(account);
        },
        [this](const Unit &unit) {
            dropped(unit);
            control("replay");
            control("replay-late after-orders 0");
            control("next-day-on ReqQryTradingAccount");
            return loggedIn(account);
        },
        [this](const Unit &unit) {
            dropped(unit);
            control("next-day-on ReqQryOrder");
            return loggedIn(account);
        },
    };
    ASSERT_EQ(std::size(doors), std::size(kDoors));
    SCOPED_TRACE(kDoors[GetParam()]);
    const std::function<int(const QString &)> userLogHolds = userLogCounter();
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    const LOCOrderModel working = aDayOfTrading(unit);
    ASSERT_FALSE(HasFailure());
    const QString firstDay = frontDay();
    ASSERT_EQ(QString::number(manager->tradingDayOf(QStringLiteral("1"))), firstDay);

    days.watching = true;
    unit = doors[GetParam()](unit);
    ASSERT_TRUE(unit);
    ASSERT_TRUE(waitFor([&] { return frontDay() != firstDay; }));
    const QString nextDay = frontDay();
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));
    EXPECT_TRUE(waitFor([&] { return view().tradingAccount.tradingDay == nextDay; }))
        << qPrintable(view().tradingAccount.tradingDay);
    EXPECT_EQ(manager->tradingDayOf(QStringLiteral("1")), nextDay.toInt());
    for (const QList<LOCOrderModel> &orders : {unit->ordersCopy(), view().orders}) {
        for (const LOCOrderModel &o : orders)
            EXPECT_NE(o.orderKey, working.orderKey) << "the day before's working order is listed";
    }
    // Not even for a moment, as an engine would take it.
    EXPECT_FALSE(days.workingListed.contains(working.orderKey)) << "the day before's working order was listed";
    EXPECT_EQ(days.days, QStringList{nextDay});
    // Every door runs the day's own steps, once: the trader reads the new
    // day in the log view whichever door brought it.
    const QString newDayLine = QString("账号%1进入新的交易日%2").arg(account.accountName, nextDay);
    EXPECT_TRUE(waitFor([&] { return userLogHolds(newDayLine) > 0; }));
    EXPECT_EQ(userLogHolds(newDayLine), 1);
    EXPECT_EQ(userLogHolds(QString("进入新的交易日%1").arg(firstDay)), 0);
}

INSTANTIATE_TEST_SUITE_P(Doors, TradingDayDoorTest, ::testing::Range(0, int(std::size(kDoors))),
                         [](const ::testing::TestParamInfo<int> &info) { return caseName(kDoors[info.param]); });

} // namespace
