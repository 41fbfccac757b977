// The automatic stops set against the position they protect at the strict
// simulated front, where the broker's pools decide: the closes already
// working, a position opened anew or grown while the client was off, stops
// an exit dropped, a list that leaves the position out, a new trading day,
// and a stop on its way while its position is rebuilt.
#include "AutoStopBrokerFixture.h"

#include "db/UnreadableTable.h"
#include "model/QuoteServerStatusModel.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "support/UserTextCapture.h"

#include <QDir>

#include <mutex>

namespace {

constexpr auto Buy = LOCTradeDirectionType_Buy;
constexpr auto Sell = LOCTradeDirectionType_Sell;

QStringList sortedLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

} // namespace

class AutoStopPositionBrokerTest : public AutoStopBrokerFixture
{
protected:
    // Stops on the average price, 5 ticks of loss and 10 of profit, on the
    // quotes the test hands the price engine.
    void SetUp() override
    {
        quotesByHand = true;
        AutoStopBrokerFixture::SetUp();
    }

    QString head(const char *side) const
    {
        return QStringLiteral("自动止盈止损：账号%1 合约rb2405 的%2持仓").arg(account.accountName, QString::fromUtf8(side));
    }

    // Sells lots at the front's price.
    void sell(int lots)
    {
        const int before = shortLots();
        trade(Sell, LOCTradeOffsetType_Open, market->getInstrumentQuoteSnapshot("rb2405").lowerLimitPrice, lots,
              ++orderRef);
        ASSERT_TRUE(waitFor([&] { return shortLots() == before + lots; }, kLimitMs));
    }

    void buyBackToday(int lots)
    {
        const int before = shortLots();
        trade(Buy, LOCTradeOffsetType_CloseToday, market->getInstrumentQuoteSnapshot("rb2405").upperLimitPrice, lots,
              ++orderRef);
        ASSERT_TRUE(waitFor([&] { return shortLots() == before - lots; }, kLimitMs));
    }

    void setPrice(double price)
    {
        ASSERT_TRUE(broker(QStringLiteral("set-price rb2405 %1").arg(price)).startsWith("OK"));
    }

    // The front opens the next trading day; the market-data side's new day
    // has the trade engine ask the broker (the fixture's market is not the
    // one the engine hears: the day is told as that one tells it), and the
    // trader confirms the new statement.
    void nextDay()
    {
        const int before = manager->tradingDayOf(QStringLiteral("1"));
        const QString answer = broker(QStringLiteral("next-day"));
        ASSERT_TRUE(answer.startsWith("OK")) << qPrintable(answer);
        QuoteServerStatusModel status;
        status.tradingDay = answer.mid(3);
        emit MarketManager::instance()->signalQuoteServerStatus(status);
        ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) > before; }, kLimitMs));
        confirmSettlement(manager->findUnit(QStringLiteral("1")));
        ASSERT_TRUE(waitFor([&] { return !view().settlementUnconfirmed; }, kLimitMs));
    }

    // The stops of the account's 3 long lots of earlier days, made by a
    // start with the setting in force; the engines run.
    void storeTheLongLotsStops()
    {
        ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
        ASSERT_NO_FATAL_FAILURE(restartEngines());
        ASSERT_TRUE(waitFor([&] { return sortedLines(storedStops(Sell)).size() == 2; }, kLimitMs));
    }

    // A quote at the stop-loss of that side and offset: its lots closed at
    // the front with the one order closes.
    void closedByTheStopLoss(LOCTradeDirectionType closing, LOCTradeOffsetType offset, const QString &closes)
    {
        const int sent = frontInserts().size();
        push(quoteAt(stopPrice(closing, false, offset)));
        const LOCTradeDirectionType held = closing == Sell ? Buy : Sell;
        ASSERT_TRUE(waitFor([&] { return lotsOf(held, &LOCInvestorPositionModel::position) == 0; }, kLimitMs));
        EXPECT_EQ(frontInserts().mid(sent), QStringList{closes});
    }

    int orderRef = 40;
};

// 3 lots of earlier days frozen by a working "平仓" (which at SHFE closes
// older lots) and 3 lots bought today: the stops cover today's 3 free lots
// with close-today orders and none of the frozen older ones, and the
// take-profit closes the 3 lots of today at the front.
TEST_F(AutoStopPositionBrokerTest, AWorkingCloseOfOlderLotsLeavesTodaysLotsTheirStops)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    trade(Sell, LOCTradeOffsetType_Close, now.upperLimitPrice, 3, ++orderRef);
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> close = ordersOf(Sell, LOCTradeOffsetType_Close, 3);
        return !close.isEmpty() && !close.first().orderSysId.isEmpty();
    }, kLimitMs));
    trade(Buy, LOCTradeOffsetType_Open, now.upperLimitPrice, 3, ++orderRef);
    ASSERT_TRUE(waitFor([&] { return lotsOf(Buy, &LOCInvestorPositionModel::todayVolume) == 3; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] {
        const QStringList rows = storedStops(Sell).split('\n');
        return rows.size() == 2 && rows[0].startsWith("3 3 <=") && rows[1].startsWith("3 3 >=");
    }, kLimitMs)) << qPrintable(storedStops(Sell));

    push(quoteAt(stopPrice(Sell, true, LOCTradeOffsetType_CloseToday)));
    ASSERT_TRUE(waitFor([&] { return lotsOf(Buy, &LOCInvestorPositionModel::todayVolume) == 0; }, kLimitMs));
    EXPECT_EQ(frontInserts(), (QStringList{"1 1 3", "0 0 3", "1 3 3"}));
    EXPECT_EQ(lotsOf(Buy, &LOCInvestorPositionModel::yesterdayVolume), 3);
    stops.reset();
    stopAccount();
}

// 2 short lots sold at one price with their stops; while the client is off
// they are bought back and sold again 100 below or above. At the next
// start the stops stand at the new average, said in the log view, and a
// quote at the new average (where the old stops would close both lots)
// closes nothing.
TEST_F(AutoStopPositionBrokerTest, APositionOpenedAgainAtAnotherPriceGetsStopsAtItsNewAverage)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(closeTheLongLots());
    const double opened = market->getInstrumentQuoteSnapshot("rb2405").lastPrice;
    const auto stopsAt = [](double base) {
        return QStringLiteral("3 2 >= %1 0\n3 2 <= %2 0").arg(base + 5).arg(base - 10);
    };
    for (const double shift : {-100.0, 100.0}) {
        SCOPED_TRACE(shift);
        ASSERT_NO_FATAL_FAILURE(setPrice(opened));
        ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
        ASSERT_NO_FATAL_FAILURE(sell(2));
        ASSERT_TRUE(waitFor([&] { return storedStops(Buy) == stopsAt(opened); }, kLimitMs))
            << qPrintable(storedStops(Buy));
        stops.reset();
        engine.reset();

        ASSERT_NO_FATAL_FAILURE(buyBackToday(2));
        const double reopened = opened + shift;
        ASSERT_NO_FATAL_FAILURE(setPrice(reopened));
        ASSERT_NO_FATAL_FAILURE(sell(2));

        UserTextCapture user;
        ASSERT_NO_FATAL_FAILURE(restartEngines());
        EXPECT_TRUE(waitFor([&] { return storedStops(Buy) == stopsAt(reopened); }, kLimitMs))
            << qPrintable(storedStops(Buy));
        EXPECT_EQ(user.shown(head("空头") + QStringLiteral("为2手，持仓均价%1，已保存的自动止盈止损条件单不是按此均价生成：已按持仓重新生成")
                                               .arg(reopened),
                             1),
                  1);
        const int sent = frontInserts().size();
        push(quoteAt(reopened));
        EXPECT_EQ(storedStops(Buy), stopsAt(reopened));
        EXPECT_EQ(frontInserts().size(), sent);

        ASSERT_NO_FATAL_FAILURE(buyBackToday(2));
        EXPECT_TRUE(waitFor([&] { return storedStops(Buy).isEmpty(); }, kLimitMs)) << qPrintable(storedStops(Buy));
        stops.reset();
        engine.reset();
    }
    stopAccount();
}

// A short lot sold while another program holds the stored orders past the
// database's busy wait: its stops wait for the read, and the exit before it
// drops them. The next start makes them, said in the log view, and the
// stop-loss closes the lot at the front.
TEST_F(AutoStopPositionBrokerTest, StopsDroppedAtAnExitAreMadeAtTheNextStart)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(closeTheLongLots());
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
    stops.reset();
    engine.reset();
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startStops());
    {
        UserTextCapture user;
        UnreadableTable locked(QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")),
                               QStringLiteral("LocalPriceCond"), UnreadableTable::LockedByAnotherConnection);
        engine->startPriceCondOrderThread();
        ASSERT_NO_FATAL_FAILURE(sell(1));
        EXPECT_EQ(user.shown(QStringLiteral("自动止盈止损条件单的调整暂缓"), 1), 1);
        ThreadCall::run(stops.get(), [] {});
        stops.reset();
        engine.reset();
    }
    EXPECT_TRUE(storedStops(Buy).isEmpty());

    UserTextCapture user;
    ASSERT_NO_FATAL_FAILURE(restartEngines());
    EXPECT_TRUE(waitFor([&] { return sortedLines(storedStops(Buy)).size() == 2; }, kLimitMs));
    EXPECT_EQ(user.shown(head("空头") + QStringLiteral("为1手，没有已保存的自动止盈止损条件单：已按持仓生成"), 1), 1);
    ASSERT_NO_FATAL_FAILURE(closedByTheStopLoss(Buy, LOCTradeOffsetType_CloseToday, "0 3 1"));
    stops.reset();
    stopAccount();
}

// 2 short lots with their stops grow to 3 while the client is off; at the
// next start the settings cannot be read (their table gone for a while).
// The log view names the lot without a stop, and once the settings read the
// stops are made for the 3 lots.
TEST_F(AutoStopPositionBrokerTest, APositionGrownWhileOffGetsItsStopsOnceTheSettingsRead)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(closeTheLongLots());
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
    ASSERT_NO_FATAL_FAILURE(sell(2));
    const auto lotsAre = [this](const QString &lots) {
        const QStringList rows = storedStops(Buy).split('\n');
        return rows.size() == 2 && rows[0].startsWith(lots) && rows[1].startsWith(lots);
    };
    ASSERT_TRUE(waitFor([&] { return lotsAre("3 2 "); }, kLimitMs)) << qPrintable(storedStops(Buy));
    stops.reset();
    engine.reset();
    ASSERT_NO_FATAL_FAILURE(sell(1));

    UserTextCapture user;
    startEngine();
    engine->startPriceCondOrderThread();
    {
        UnreadableTable locked(QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")),
                               QStringLiteral("LocalAutoStopLoss"), UnreadableTable::Renamed);
        ASSERT_NO_FATAL_FAILURE(startStops());
        EXPECT_EQ(user.shown(head("空头")
                                 + QStringLiteral("为3手，已保存的自动止盈止损条件单只有2手：1手没有止损（自动止盈止损设置尚未读出，读出后按持仓生成）"),
                             1),
                  1);
        EXPECT_TRUE(lotsAre("3 2 ")) << qPrintable(storedStops(Buy));
    }
    EXPECT_TRUE(waitFor([&] { return lotsAre("3 3 "); }, kLimitMs)) << qPrintable(storedStops(Buy));
    EXPECT_EQ(user.shown(head("空头") + QStringLiteral("为3手，已保存的自动止盈止损条件单为2手：已按持仓重新生成"), 1),
              1);
    stops.reset();
    stopAccount();
}

// The stops of the account's 3 long lots of earlier days meet a login whose
// position answer leaves rb2405 out (a complete answer that is wrong): they
// are paused with words, not deleted, and fire at no price. A later login
// that lists the lots again arms them again, said in the log view, and the
// stop-loss closes the lots at the front; one whose list lacks them too
// deletes them.
TEST_F(AutoStopPositionBrokerTest, StopsOfAPositionAListLeavesOutArePausedUntilAnotherListSays)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
    const QString unlist = QStringLiteral("unlist-position %1 %2 rb2405 long %3").arg(QStringLiteral("9999"), account.accountName);
    const struct
    {
        const char *name;
        bool listedAgain;
        QString told;
    } cases[] = {
        {"left out again", false, head("多头") + QStringLiteral("再次登录仍不在柜台的持仓中，已保存的3手自动止盈止损条件单已删除")},
        {"listed again", true, head("多头") + QStringLiteral("已在本次登录的持仓中：暂停的3手自动止盈止损条件单已恢复运行")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The next start makes the stops of the lots listed.
        if (heldLots("rb2405") != 3) {
            ASSERT_TRUE(broker(unlist.arg("off")).startsWith("OK"));
            ASSERT_NO_FATAL_FAILURE(relogin());
        }
        ASSERT_NO_FATAL_FAILURE(restartEngines());
        ASSERT_TRUE(waitFor([&] { return sortedLines(storedStops(Sell)).size() == 2; }, kLimitMs));
        const QString made = storedStops(Sell);
        const double stopLoss = stopPrice(Sell, false, LOCTradeOffsetType_CloseYesterday);
        stops.reset();
        engine.reset();

        ASSERT_TRUE(broker(unlist.arg("on")).startsWith("OK"));
        ASSERT_NO_FATAL_FAILURE(relogin());
        ASSERT_EQ(heldLots("rb2405"), 0);
        UserTextCapture user;
        ASSERT_NO_FATAL_FAILURE(restartEngines());
        QString paused = made;
        paused.replace(QStringLiteral(" 0\n"), QStringLiteral(" 3\n")).chop(1);
        paused += QLatin1Char('3');
        EXPECT_TRUE(waitFor([&] { return storedStops(Sell) == paused; }, kLimitMs)) << qPrintable(storedStops(Sell));
        EXPECT_EQ(user.shown(head("多头") + QStringLiteral("不在本次登录的持仓中，已保存的3手自动止盈止损条件单已暂停"), 1), 1);
        const int sent = frontInserts().size();
        push(quoteAt(stopLoss));
        EXPECT_EQ(storedStops(Sell), paused);

        if (c.listedAgain) {
            ASSERT_TRUE(broker(unlist.arg("off")).startsWith("OK"));
        }
        ASSERT_NO_FATAL_FAILURE(relogin());
        EXPECT_EQ(user.shown(c.told, 1), 1);
        if (!c.listedAgain) {
            EXPECT_TRUE(waitFor([&] { return storedStops(Sell).isEmpty(); }, kLimitMs)) << qPrintable(storedStops(Sell));
            EXPECT_EQ(frontInserts().size(), sent);
            continue;
        }
        EXPECT_TRUE(waitFor([&] { return storedStops(Sell) == made; }, kLimitMs)) << qPrintable(storedStops(Sell));
        ASSERT_NO_FATAL_FAILURE(closedByTheStopLoss(Sell, LOCTradeOffsetType_CloseYesterday, "1 4 3"));
    }
    stops.reset();
    stopAccount();
}

// The stops of the account's 3 long lots work; while the account's link is
// down another terminal closes the lots. The next login's list lacks them,
// and its fills show them closed: the stops are deleted.
TEST_F(AutoStopPositionBrokerTest, StopsOfAPositionClosedWhileTheLinkIsDownGoWithItsFills)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(storeTheLongLotsStops());
    UserTextCapture user;
    ASSERT_NO_FATAL_FAILURE(relogin([&] {
        ASSERT_TRUE(broker(QStringLiteral("close-elsewhere 9999 %1 rb2405 long 3").arg(account.accountName))
                        .startsWith("OK"));
    }));
    EXPECT_TRUE(waitFor([&] { return storedStops(Sell).isEmpty(); }, kLimitMs)) << qPrintable(storedStops(Sell));
    EXPECT_EQ(user.shown(head("多头") + QStringLiteral("已不在柜台，已保存的3手自动止盈止损条件单已删除"), 1), 1);
    stops.reset();
    stopAccount();
}

// The stops of the account's 3 long lots are stored; the account is logged
// out when the engines start again, so the trader data replays empty lists
// for it: its stops stay. Its login then finds the lots and leaves them as
// they are.
TEST_F(AutoStopPositionBrokerTest, TheListsOfAnAccountNotLoggedInLeaveItsStops)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(storeTheLongLotsStops());
    const QString made = storedStops(Sell);
    stops.reset();
    engine.reset();

    manager->stopTrading({account}, {});
    ASSERT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal && view().positions.isEmpty(); }));
    UserTextCapture user;
    ASSERT_NO_FATAL_FAILURE(restartEngines());
    ThreadCall::run(stops.get(), [] {});
    ThreadCall::run(engine.get(), [] {});
    EXPECT_EQ(storedStops(Sell), made);

    confirmSettlement(loggedIn(account));
    ASSERT_TRUE(waitFor([&] { return view().status == TraderStatus_Normal && heldLots("rb2405") == 3; }, kLimitMs));
    ThreadCall::run(stops.get(), [] {});
    ThreadCall::run(engine.get(), [] {});
    EXPECT_EQ(storedStops(Sell), made);
    EXPECT_EQ(user.shown(head("多头")), 0);
    stops.reset();
    stopAccount();
}

// 2 lots bought today beside the account's 3 lots of earlier days: stops
// close-today 2 and close-yesterday 3 of each kind. The trading day moves on
// while the client runs: at once the close-today stops become part of the
// close-yesterday ones (5 lots each, said in the log view), and the
// stop-loss closes the 5 lots with close-yesterday.
TEST_F(AutoStopPositionBrokerTest, TheStopsFollowTheDaysRollAtOnce)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
    trade(Buy, LOCTradeOffsetType_Open, market->getInstrumentQuoteSnapshot("rb2405").upperLimitPrice, 2, ++orderRef);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 5; }, kLimitMs));
    const auto legs = [this] {
        QStringList legs;
        for (const QString &row : storedStops(Sell, false).split('\n'))
            legs << row.section(' ', 0, 2);
        return legs;
    };
    ASSERT_TRUE(waitFor([&] { return legs() == QStringList{"3 2 <=", "4 3 <=", "3 2 >=", "4 3 >="}; }, kLimitMs))
        << qPrintable(storedStops(Sell));

    UserTextCapture user;
    ASSERT_NO_FATAL_FAILURE(nextDay());
    EXPECT_TRUE(waitFor([&] { return legs() == QStringList{"4 5 <=", "4 5 >="}; }, kLimitMs))
        << qPrintable(storedStops(Sell));
    EXPECT_EQ(user.shown(head("多头") + QStringLiteral("的今仓已成为昨仓（交易日%1）：2手自动止盈止损条件单已改为平昨")
                                           .arg(manager->tradingDayOf(QStringLiteral("1"))),
                         1),
              1);
    ASSERT_NO_FATAL_FAILURE(closedByTheStopLoss(Sell, LOCTradeOffsetType_CloseYesterday, "1 4 5"));
    stops.reset();
    stopAccount();
}

// 2 short lots sold today, 20 above the settlement price, with their stops;
// the client is off while the trading day moves on, and the account's login
// on the new day finds the lots valued at the settlement price (the broker
// re-marks the older lots' average every day). The first login's settle
// makes the stops close-yesterday stops at the prices they had: the re-mark
// rebuilds nothing.
TEST_F(AutoStopPositionBrokerTest, AfterARestartOnTheNextDayTheStopsCloseTheOlderLotsAtTheirPrices)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const double settlement = market->getInstrumentQuoteSnapshot("rb2405").preSettlementPrice;
    ASSERT_NO_FATAL_FAILURE(setPrice(settlement + 20));
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 10)));
    ASSERT_NO_FATAL_FAILURE(sell(2));
    ASSERT_TRUE(waitFor([&] { return sortedLines(storedStops(Buy)).size() == 2; }, kLimitMs));
    QString yesterdays = storedStops(Buy, false);
    ASSERT_EQ(yesterdays, QStringLiteral("3 2 >= %1\n3 2 <= %2").arg(settlement + 25).arg(settlement + 10));
    yesterdays.replace(QStringLiteral("3 2 "), QStringLiteral("4 2 "));
    stops.reset();
    engine.reset();

    ASSERT_NO_FATAL_FAILURE(nextDay());
    ASSERT_NO_FATAL_FAILURE(relogin());
    ASSERT_EQ(lotsOf(Sell, &LOCInvestorPositionModel::yesterdayVolume), 2);
    for (const LOCInvestorPositionModel &position : view().positions) {
        if (position.instrumentId == "rb2405" && position.direction == Sell) {
            ASSERT_DOUBLE_EQ(position.yesterdayAveragePrice, settlement);
        }
    }
    UserTextCapture user;
    ASSERT_NO_FATAL_FAILURE(restartEngines());
    EXPECT_TRUE(waitFor([&] { return storedStops(Buy, false) == yesterdays; }, kLimitMs))
        << qPrintable(storedStops(Buy, false));
    EXPECT_EQ(user.shown(head("空头") + QStringLiteral("的今仓已成为昨仓"), 1), 1);
    EXPECT_EQ(user.shown(QStringLiteral("已按持仓重新生成")), 0);
    stops.reset();
    stopAccount();
}

// 2 short lots sold today with their stops; the stop-loss fires and its
// request is held on its way. The trading day moves on, and a lot sold on
// the new day rebuilds the position's stops (close-yesterday 2, close-today
// 1). The close-today request then reaches the front, which refuses it (no
// lot of today is left to it): the stop comes back, and is deleted rather
// than armed beside the new stops, which stand for the 3 lots held.
TEST_F(AutoStopPositionBrokerTest, AStopOnItsWayAcrossTheDaysRollIsNeverLeftBesideItsRebuiltStops)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    // Only the short lots hold stops: a position the setting finds held
    // gets its stops at its next change, which a price's move brings too.
    ASSERT_NO_FATAL_FAILURE(closeTheLongLots());
    std::mutex heldMutex;
    std::vector<std::function<void()>> held;
    std::atomic<bool> holding{false};
    LOCTradeProcessManager *trades = manager.get();
    ASSERT_NO_FATAL_FAILURE(startEngines(
        onTheAverage(5, 10),
        [&](const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction,
            LOCTradeOffsetType offset, double price, int volume, int ref, LOCTradeOrderPriceType priceType,
            LOCTradeHedgeType hedge, LOCTradeCommandCallback callback) {
            const auto send = [=] {
                trades->reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, ref, priceType, hedge,
                                       {});
            };
            if (!holding) {
                trades->reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, ref, priceType, hedge,
                                       std::move(callback));
                return;
            }
            // The trade engine took it; the broker has not heard of it yet.
            {
                std::lock_guard<std::mutex> lock(heldMutex);
                held.push_back(send);
            }
            LOCTradeCommandBase command;
            command.result = 0;
            callback(&command);
        }));
    ASSERT_NO_FATAL_FAILURE(sell(2));
    ASSERT_TRUE(waitFor([&] { return sortedLines(storedStops(Buy)).size() == 2; }, kLimitMs));
    const QString firedStop = sqlite(QStringLiteral("select id from LocalPriceCond where isStopLossProfit = 1 and "
                                                    "DIRECTION = %1 and COMPARECOND = 0").arg(int(Buy)));
    holding = true;
    push(quoteAt(stopPrice(Buy, false, LOCTradeOffsetType_CloseToday)));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(heldMutex);
        return held.size() == 1;
    }));
    holding = false;

    ASSERT_NO_FATAL_FAILURE(nextDay());
    ASSERT_NO_FATAL_FAILURE(sell(1));
    const QStringList rebuilt{"3 1 <=", "3 1 >=", "4 2 <=", "4 2 >="};
    const auto legs = [this] {
        QStringList legs;
        for (const QString &row : sortedLines(storedStops(Buy)))
            legs << row.section(' ', 0, 2);
        return legs;
    };
    ASSERT_TRUE(waitFor([&] { return legs() == rebuilt; }, kLimitMs)) << qPrintable(storedStops(Buy));

    const QString row = QStringLiteral("select ISVALID || ' ' || CONDORDERSTATE from LocalPriceCond where id = %1")
                            .arg(firedStop);
    ASSERT_EQ(sqlite(row), "1 1");
    held.front()();
    ASSERT_TRUE(waitFor([&] { return sqlite(row) != "1 1"; }, kLimitMs));
    EXPECT_EQ(frontInserts().constLast(), "0 3 2");
    EXPECT_EQ(sqlite(row).section(' ', 0, 0), "0");
    EXPECT_EQ(legs(), rebuilt) << qPrintable(storedStops(Buy));
    EXPECT_EQ(shortLots(), 3);
    stops.reset();
    stopAccount();
}
