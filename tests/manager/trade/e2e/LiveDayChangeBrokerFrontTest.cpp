#include "TraderDataBrokerFrontFixture.h"

#include "FrontFigures.h"

#include "localctp/localunit/LOCTradeCommandResult.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "manager/market/MarketManager.h"
#include "model/QuoteServerStatusModel.h"
#include "support/LogCapture.h"

#include <QDate>

#include <QSignalSpy>

namespace {

// What reached the listeners of the trader data.
class DayListener : public ITraderDataSingleAccountListener
{
public:
    void tradingDayChanged(TraderData *, const QString &tradingDay) override { days.append(tradingDay); }
    void settlementInfoConfirmChanged(TraderData *, const LOCSettlementInfoConfirm &, bool pending) override
    {
        if (pending)
            ++confirmationsAsked;
    }
    // With the statement the record holds as the trader is asked.
    void newDayStatementToConfirm(TraderData *account, const QString &tradingDay) override
    {
        statementsToConfirm.append(tradingDay + ":" + account->settlementInfo);
    }

    QStringList days;
    int confirmationsAsked = 0;
    QStringList statementsToConfirm;
};

// The front stays connected into the next trading day while the account has
// nothing that would bring a record of the new day: the market-data side's
// new trading day prompts the unit to ask the broker, and whatever depends
// on the day follows the change: no working order of the day before, the
// lots yesterday's, the statement to be confirmed again.
class LiveDayChangeBrokerFrontTest : public TraderDataBrokerFrontFixture
{
protected:
    ITraderDataSingleAccountListener &listener() override { return days; }

    void TearDown() override
    {
        TraderDataBrokerFrontFixture::TearDown();
        LOCTradingDayKeeper::resetWatchMs();
    }

    // The day after the front's, as the market-data side tells it.
    QString dayAfter(const QString &day)
    {
        return QDate::fromString(day, "yyyyMMdd").addDays(1).toString("yyyyMMdd");
    }

    // The account holds rebar of earlier days and 2 lots bought today, with
    // a buy resting, its figures the front's; then the broker's day changes
    // with nothing else to tell it. The books become the new day's, at the
    // unit and in the trader data: the lots yesterday's, the day before's
    // resting order ended with the money it froze, the day's commission
    // from nothing.
    void aDayThenTheBrokersNextDay(const LOCTradeProcessUnit &unit)
    {
        order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3950, 2,
              LOCTradeOrderStatusType_AllTraded);
        const LOCOrderModel resting = order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                            3790, 1, LOCTradeOrderStatusType_NoTrade);
        QString apart;
        ASSERT_TRUE(waitFor([&] {
            apart = figures.fundsDifference(account) + figures.positionsDifference(account, unit, true);
            return apart.isEmpty() && rebarLong(view().positions, true) == 2;
        })) << qPrintable(apart);

        const QString nextDay = front.control("next-day").mid(3);
        ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) == nextDay.toInt(); }));
        EXPECT_TRUE(waitFor([&] { return days.days == QStringList{nextDay}; }));
        for (const QList<LOCInvestorPositionModel> &positions : {unit.positionsCopy(), view().positions}) {
            EXPECT_EQ(rebarLong(positions, true), 0);
            EXPECT_EQ(rebarLong(positions, false), 5);
        }
        EXPECT_FALSE(listsWorking(unit.ordersCopy(), resting.orderKey)
                     || listsWorking(view().orders, resting.orderKey));
        EXPECT_TRUE(waitFor([&] {
            const LOCTradingAccountModel funds = view().tradingAccount;
            return funds.tradingDay == nextDay && funds.frozenMargin == 0.0 && funds.commission == 0.0;
        }));
        EXPECT_EQ(view().orderCount, 0);
    }

    // The market-data side's heartbeat of that trading day, as the market
    // manager hands it on.
    void marketDay(const QString &tradingDay)
    {
        QuoteServerStatusModel status;
        status.tradingDay = tradingDay;
        emit MarketManager::instance()->signalQuoteServerStatus(status);
    }

    int rebarLong(const QList<LOCInvestorPositionModel> &positions, bool today)
    {
        for (const LOCInvestorPositionModel &p : positions) {
            if (p.instrumentId == "rb2405" && p.direction == LOCTradeDirectionType_Buy)
                return today ? p.todayVolume : p.yesterdayVolume;
        }
        return -1;
    }

    bool listsWorking(const QList<LOCOrderModel> &orders, const QString &key)
    {
        for (const LOCOrderModel &o : orders) {
            if (o.orderKey == key && isWorking(o.status))
                return true;
        }
        return false;
    }

    // A buy at the front's price goes: sent by the unit, accepted at the
    // front (not refused "结算结果未确认").
    void expectAnOrderGoes()
    {
        control("set-price rb2405 3900");
        EXPECT_EQ(orderResult(), 0);
        untilStatus(account, orderRef, LOCTradeOrderStatusType_NoTrade);
    }

    // An order's result at the unit: refused there while the statement
    // waits, sent (0) otherwise.
    int orderResult()
    {
        int result = 1;
        manager->reqOrderInsert(QStringLiteral("1"), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                3790, 1, ++orderRef, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, [&](LOCTradeCommandBase *c) { result = c->result; });
        EXPECT_TRUE(waitFor([&] { return result != 1; }));
        return result;
    }

    DayListener days;
    FrontFigures figures{*manager, front};
};

// An account without orders: the market's new day asks the broker, whose
// funds tell its day; the books roll without any order. The market's day
// may come before the broker's: the funds are asked again, at a growing
// pause, until the broker's day follows.
TEST_F(LiveDayChangeBrokerFrontTest, TheMarketsNewDayRollsAnAccountWithoutOrders)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3950, 2,
          LOCTradeOrderStatusType_AllTraded);
    ASSERT_TRUE(waitFor([&] { return rebarLong(view().positions, true) == 2; }));
    // The queries the fill asked are answered: nothing else asks the broker.
    QString apart;
    ASSERT_TRUE(waitFor([&] {
        apart = figures.fundsDifference(account) + figures.positionsDifference(account, *unit, true);
        return apart.isEmpty();
    })) << qPrintable(apart);
    const QString firstDay = frontDay();

    // The market runs ahead: its next day comes while the broker's is the same.
    const QDate next = QDate::fromString(firstDay, "yyyyMMdd").addDays(1);
    const int fundsQueries = front.received("ReqQryTradingAccount").size();
    marketDay(next.toString("yyyyMMdd"));
    ASSERT_TRUE(waitFor([&] { return front.received("ReqQryTradingAccount").size() > fundsQueries; }));
    EXPECT_EQ(manager->tradingDayOf(QStringLiteral("1")), firstDay.toInt());

    // The broker's day follows, with nothing else to tell it.
    QSignalSpy notice(traderData.get(), &TraderDataManager::tradingDayNotice);
    const QString nextDay = front.control("next-day").mid(3);
    ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) == nextDay.toInt(); }, 15000));
    ASSERT_TRUE(waitFor([&] { return days.days == QStringList{nextDay}; }));
    // The shell's notice names the account as the trader knows it.
    ASSERT_EQ(notice.count(), 1);
    EXPECT_EQ(notice.at(0), (QVariantList{account.accountName, nextDay}));
    for (const QList<LOCInvestorPositionModel> &positions : {unit->positionsCopy(), view().positions}) {
        EXPECT_EQ(rebarLong(positions, true), 0);
        EXPECT_EQ(rebarLong(positions, false), 5);
    }
    EXPECT_TRUE(waitFor([&] { return view().tradingAccount.tradingDay == nextDay; }));
    // The new day's commission and order count start from nothing.
    EXPECT_EQ(view().orderCount, 0);
    EXPECT_TRUE(waitFor([&] { return view().tradingAccount.commission == 0.0; }));
}

// An account whose only order of the day rests unfilled: the day ends it,
// at the unit and in the trader data, with the money it froze.
TEST_F(LiveDayChangeBrokerFrontTest, TheMarketsNewDayEndsTheRestingOrderOfTheDayBefore)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    const LOCOrderModel resting =
        order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3790, 2, LOCTradeOrderStatusType_NoTrade);
    ASSERT_TRUE(waitFor([&] { return view().tradingAccount.frozenMargin > 0.0; }));

    const QString nextDay = front.control("next-day").mid(3);
    marketDay(nextDay);
    ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) == nextDay.toInt(); }));
    EXPECT_TRUE(waitFor([&] { return !listsWorking(unit->ordersCopy(), resting.orderKey)
                                     && !listsWorking(view().orders, resting.orderKey); }));
    EXPECT_TRUE(waitFor([&] { return view().tradingAccount.frozenMargin == 0.0
                                     && view().tradingAccount.frozenCommission == 0.0; }));
}

// The front requires the statement of its day confirmed: the new day's
// statement awaits it as at a login of the day. The account says so, orders
// wait with the reason, the trader is asked once the day's statement is in
// (once: not at the login, which asks itself, nor again), and once
// confirmed they go.
TEST_F(LiveDayChangeBrokerFrontTest, ANewDayAsksForTheStatementsConfirmationAgain)
{
    control("require-confirm on");
    QSignalSpy toConfirm(manager.get(), &LOCTradeProcessManager::signalLOCTraderNewDayStatementToConfirm);
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    ASSERT_FALSE(unit->statement().settlementConfirmRequired());
    EXPECT_EQ(toConfirm.count(), 0) << "the login asks the trader itself";
    const int asked = days.confirmationsAsked;
    const int statements = front.received("ReqQrySettlementInfo").size();
    const QString loginStatement = view().settlementInfo;

    LogCapture log;
    const QString nextDay = front.control("next-day").mid(3);
    marketDay(nextDay);
    ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) == nextDay.toInt(); }));
    EXPECT_TRUE(waitFor([&] { return view().settlementUnconfirmed; }));
    // The log names the account as the trader knows it, not its internal id.
    EXPECT_EQ(log.countAt(QString("账户%1进入新的交易日%2").arg(account.accountName, nextDay), LogCapture::Warning), 1);
    EXPECT_EQ(log.count(QString("账户%1进入新的交易日").arg(account.id)), 0);
    EXPECT_GT(days.confirmationsAsked, asked);
    EXPECT_EQ(orderResult(), LOCTradeCommandResult_SettlementUnconfirmed);
    // The new day's statement, for the trader to read before confirming.
    EXPECT_TRUE(waitFor([&] { return front.received("ReqQrySettlementInfo").size() > statements; }));
    EXPECT_TRUE(waitFor([&] { return !view().settlementInfo.isEmpty() && view().settlementInfo != loginStatement; }));
    // The trader is asked with the new day's statement, as at a login.
    ASSERT_TRUE(waitFor([&] { return toConfirm.count() == 1; }));
    EXPECT_EQ(toConfirm.at(0), (QVariantList{QStringLiteral("1"), nextDay}));
    // The trader data hears the manager's signal queued, after the spy.
    ASSERT_TRUE(waitFor([&] { return !days.statementsToConfirm.isEmpty(); }));
    EXPECT_EQ(days.statementsToConfirm, QStringList{nextDay + ":" + view().settlementInfo});

    confirmSettlement(unit);
    EXPECT_TRUE(waitFor([&] { return !view().settlementUnconfirmed; }));
    expectAnOrderGoes();
    EXPECT_EQ(toConfirm.count(), 1);
}

// A cancel the front answers "order not found" is followed by the engine's
// own query of the order list, and the working order the broker no longer
// holds ends, with the money it froze: whether the front lost the order's
// end on the same day (its list lacks the order, which ends as cancelled,
// "柜台的报单列表中已无此报单"), or the day changed as the cancel arrived
// (the new day's list holds nothing of the day before).
TEST_F(LiveDayChangeBrokerFrontTest, ACancelAnsweredOrderNotFoundIsFollowedByTheOrderList)
{
    struct Case
    {
        const char *name;
        bool sameDay;
    };
    const Case cases[] = {
        {"the front lost the order's end", true},
        {"the day changes as the cancel arrives", false},
    };
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int day = manager->tradingDayOf(QStringLiteral("1"));
        const LOCOrderModel resting = order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                            3790, 2, LOCTradeOrderStatusType_NoTrade);
        ASSERT_TRUE(waitFor([&] { return view().tradingAccount.frozenMargin > 0.0; }));
        const int orderQueries = front.received("ReqQryOrder").size();
        control(c.sameDay ? "forget " + resting.orderSysId : QString("next-day-on ReqOrderAction"));
        manager->reqOrderAction(QStringLiteral("1"), resting.orderKey, {});
        ASSERT_TRUE(waitFor([&] { return front.received("ReqQryOrder").size() > orderQueries; }));
        EXPECT_TRUE(waitFor([&] { return !listsWorking(unit->ordersCopy(), resting.orderKey)
                                         && !listsWorking(view().orders, resting.orderKey); }));
        EXPECT_TRUE(waitFor([&] { return view().tradingAccount.frozenMargin == 0.0; }));
        EXPECT_EQ(manager->tradingDayOf(QStringLiteral("1")) == day, c.sameDay);
        if (c.sameDay) {
            const LOCOrderModel ended = untilStatus(account, resting.orderRef, LOCTradeOrderStatusType_Canceled);
            EXPECT_EQ(ended.statusMessage, QStringLiteral("柜台的报单列表中已无此报单"));
            EXPECT_TRUE(days.days.isEmpty());
        }
    }
}

// The broker's day changes and the market-data side says nothing (its
// server is another, or its heartbeat lags): the unit's own watch asks the
// funds once no funds answer told the broker's day for its time, and the
// account with lots and a resting order and nothing else going on takes
// the new day.
TEST_F(LiveDayChangeBrokerFrontTest, WithoutTheMarketsDayTheUnitsWatchBringsTheBrokersDay)
{
    LOCTradingDayKeeper::setWatchMs(3000);
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    aDayThenTheBrokersNextDay(*unit);
}

// The market's day moved while the account was offline: the unit that logs
// in again (a new one) takes the market's latest day, and asks its broker
// at the growing pause until the broker's day follows, though the market
// says nothing more.
TEST_F(LiveDayChangeBrokerFrontTest, AnAccountLoggedInAfterTheMarketsDayMovedFollowsTheBroker)
{
    // Only the market's door: the watch would bring the day too.
    LOCTradingDayKeeper::setWatchMs(3600 * 1000);
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    control("drop " + account.accountName);
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    const QString marketsDay = dayAfter(frontDay());
    marketDay(marketsDay);
    ASSERT_TRUE(waitFor([&] { return manager->marketTradingDay() == marketsDay.toInt(); }));

    unit = readyToOrder();
    ASSERT_TRUE(unit);
    aDayThenTheBrokersNextDay(*unit);
}

// The day changes again exactly as the trader's confirmation of the new
// day's statement reaches the front, which records it for the day it opens:
// that confirmation is the later day's, which asks for none again.
TEST_F(LiveDayChangeBrokerFrontTest, AConfirmationTheFrontRecordedForTheNewDayCountsForIt)
{
    control("require-confirm on");
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    const QString firstNewDay = front.control("next-day").mid(3);
    marketDay(firstNewDay);
    ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) == firstNewDay.toInt(); }));
    ASSERT_TRUE(waitFor([&] { return view().settlementUnconfirmed; }));

    control("next-day-on ReqSettlementInfoConfirm");
    confirmSettlement(unit);
    const QString secondNewDay = frontDay();
    ASSERT_NE(secondNewDay, firstNewDay);
    const int asked = days.confirmationsAsked;
    const int statementsAsked = days.statementsToConfirm.size();
    marketDay(secondNewDay);
    ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) == secondNewDay.toInt(); }));
    EXPECT_TRUE(waitFor([&] { return days.days == (QStringList{firstNewDay, secondNewDay}); }));
    EXPECT_FALSE(unit->statement().settlementConfirmRequired());
    EXPECT_FALSE(view().settlementUnconfirmed);
    EXPECT_EQ(days.confirmationsAsked, asked) << "the confirmation was asked for again";
    expectAnOrderGoes();
    EXPECT_EQ(days.statementsToConfirm.size(), statementsAsked) << "the trader was asked for a confirmed day";
}

} // namespace
