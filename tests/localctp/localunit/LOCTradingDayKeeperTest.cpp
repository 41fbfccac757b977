#include "localctp/localunit/LOCTradingDayKeeper.h"

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCDayChangeListener.h"
#include "localctp/localunit/LOCTradeCommandOnTradingDay.h"
#include "localctp/localunit/LOCUnitLedger.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 kMs = 1000;
constexpr qint64 kSecond = 1000 * kMs;
constexpr int kDay = 20240105;

// What the keeper told the unit of the day: each "day changed" and each ask
// of the broker's day, by day.
struct DayTold : LOCDayChangeListener
{
    void dayChanged(const QString &tradingDay, const QStringList &, const LOCNewDayBook &) override
    {
        changed.append(tradingDay);
    }
    void askBrokersDay(const QString &marketDay) override { asked.append(marketDay); }

    QStringList changed;
    QStringList asked;
};

// A keeper of an account logged in on kDay, on a clock the test moves.
struct Keeper
{
    explicit Keeper(bool rollsTradingDay = true)
    {
        LOCAccountBook::Options options;
        options.rollsTradingDay = rollsTradingDay;
        book.setOptions(options);
        book.setLedger(ledger.shared());
        ledger->takeLogin(QString::number(kDay), {});
        book.setDay(kDay);
    }

    // The times within [fromUs, toUs) at which the keeper asks the broker,
    // looked at every 100 ms.
    QList<qint64> asksBetween(qint64 fromUs, qint64 toUs)
    {
        QList<qint64> asks;
        for (qint64 at = fromUs; at < toUs; at += 100 * kMs) {
            if (keeper.askDue(at))
                asks.append(at);
        }
        return asks;
    }

    LOCUnitLedger ledger;
    LOCAccountBook book;
    DayTold told;
    LOCTradingDayKeeper keeper{book, ledger, told};
};

class LOCTradingDayKeeperTest : public ::testing::Test
{
protected:
    void TearDown() override { LOCTradingDayKeeper::resetWatchMs(); }
};

// The market's day prompts the broker to be asked, again at a growing pause
// while the account's day lags behind it, and no more once it follows.
TEST_F(LOCTradingDayKeeperTest, TheMarketsDayIsAskedAfterAtAGrowingPause)
{
    LOCUnitLedger ledger;
    LOCAccountBook book;
    book.setLedger(ledger.shared());
    ledger->takeLogin("20240102", {});
    DayTold told;
    LOCTradingDayKeeper keeper(book, ledger, told);
    const qint64 s = 1000000;
    EXPECT_FALSE(keeper.marketDay(20240102, 0)) << "the account's own day";
    ASSERT_TRUE(keeper.marketDay(20240103, 0));
    EXPECT_FALSE(keeper.marketDay(20240103, 0)) << "asked already";
    qint64 now = 0;
    for (const int pause : {1, 2, 4, 8, 16, 32, 60, 60}) {
        EXPECT_FALSE(keeper.askDue(now + pause * s - 1)) << pause;
        now += pause * s;
        EXPECT_TRUE(keeper.askDue(now)) << pause;
    }
    book.rollTo(20240103);
    ASSERT_TRUE(keeper.takeRoll("20240103", nullptr, nullptr));
    EXPECT_FALSE(keeper.askDue(now + 3600 * s));
    EXPECT_EQ(keeper.nextAskUs(), -1);
    EXPECT_FALSE(keeper.takeRoll("20240103", nullptr, nullptr));
}

// The adapter tells a day before the record of it: an answer waits behind
// that change until the unit took it.
TEST_F(LOCTradingDayKeeperTest, AnAnswerWaitsBehindADayTheAdapterTold)
{
    LOCUnitLedger ledger;
    LOCAccountBook book;
    book.setLedger(ledger.shared());
    ledger->takeLogin("20240102", {});
    DayTold told;
    LOCTradingDayKeeper keeper(book, ledger, told);
    EXPECT_FALSE(keeper.answerWaitsBehindDay());
    keeper.adapterDay(20240103);
    keeper.adapterDay(20240101);
    EXPECT_TRUE(keeper.answerWaitsBehindDay());
    book.rollTo(20240103);
    EXPECT_TRUE(keeper.answerWaitsBehindDay()) << "rolled, the change not taken yet";
    ASSERT_TRUE(keeper.takeRoll("20240103", nullptr, nullptr));
    EXPECT_FALSE(keeper.answerWaitsBehindDay());
}

// Without a word of the broker's day for the watch's time the broker is
// asked, once per watch however long nothing comes; each funds answer
// starts the watch again.
TEST_F(LOCTradingDayKeeperTest, TheWatchAsksOnceNoFundsAnswerToldTheDayForItsTime)
{
    Keeper k;
    EXPECT_FALSE(k.keeper.startRunning(0, 0)) << "no market day yet";
    EXPECT_EQ(k.keeper.nextAskUs(), LOCTradingDayKeeper::kWatchMs * kMs);
    EXPECT_EQ(k.asksBetween(0, 120 * kSecond),
              (QList<qint64>{50 * kSecond, 100 * kSecond}));
    // A funds answer at 130 s: the next ask waits a whole watch from it.
    k.keeper.brokerHeard(130 * kSecond);
    EXPECT_EQ(k.asksBetween(120 * kSecond, 200 * kSecond), QList<qint64>{180 * kSecond});
}

// The watch's ask counts as one of those the market's later day makes: the
// market's next ask waits its whole pause from it.
TEST_F(LOCTradingDayKeeperTest, OneAskServesTheMarketsDayAndTheWatch)
{
    Keeper k;
    LOCTradingDayKeeper::setWatchMs(2500);
    ASSERT_TRUE(k.keeper.startRunning(kDay + 1, 0));
    // The market asks at 1 s and 3 s; from then on each of the watch's asks
    // puts the market's next (due at 7 s) a whole pause after it.
    EXPECT_EQ(k.asksBetween(0, 9 * kSecond),
              (QList<qint64>{1 * kSecond, 3 * kSecond, 5500 * kMs, 8 * kSecond}));
}

// A broker whose records never roll the book (its day moves with a login
// only) is asked by neither prompt: its answer could tell nothing.
TEST_F(LOCTradingDayKeeperTest, ABrokerThatRollsWithALoginOnlyIsNeverAsked)
{
    Keeper overseas(false);
    EXPECT_FALSE(overseas.keeper.startRunning(kDay + 1, 0));
    EXPECT_FALSE(overseas.keeper.marketDay(kDay + 2, 0));
    EXPECT_EQ(overseas.keeper.nextAskUs(), -1);
    EXPECT_TRUE(overseas.asksBetween(0, 120 * kSecond).isEmpty());
}

// A unit that starts running after the market's day moved takes it: it asks
// as if the market had just moved. Once the book rolled to that day the
// market's prompt ends.
TEST_F(LOCTradingDayKeeperTest, AUnitThatStartsTakesTheMarketsLatestDay)
{
    Keeper k;
    LOCTradingDayKeeper::setWatchMs(3600 * 1000);
    ASSERT_TRUE(k.keeper.startRunning(kDay + 1, 0));
    EXPECT_EQ(k.asksBetween(0, 2 * kSecond), QList<qint64>{1 * kSecond});
    k.book.rollTo(kDay + 1);
    k.keeper.adapterDay(kDay + 1);
    EXPECT_TRUE(k.keeper.answerWaitsBehindDay());
    QStringList instruments;
    LOCNewDayBook rolled;
    ASSERT_TRUE(k.keeper.takeRoll(QString::number(kDay + 1), &instruments, &rolled));
    EXPECT_FALSE(k.keeper.answerWaitsBehindDay());
    EXPECT_TRUE(k.asksBetween(2 * kSecond, 120 * kSecond).isEmpty());
}

// A roll whose command the unit never took (it stopped first) is handed
// over once, the latest of them; the prompts end with it.
TEST_F(LOCTradingDayKeeperTest, ARollTheUnitNeverTookIsHandedOverOnce)
{
    Keeper k;
    k.keeper.startRunning(kDay + 2, 0);
    QString day;
    LOCNewDayBook rolled;
    EXPECT_FALSE(k.keeper.takeUntoldRoll(&day, &rolled)) << "no roll";
    k.book.rollTo(kDay + 1);
    k.book.rollTo(kDay + 2);
    ASSERT_TRUE(k.keeper.takeUntoldRoll(&day, &rolled));
    EXPECT_EQ(day, QString::number(kDay + 2));
    EXPECT_FALSE(k.keeper.takeUntoldRoll(&day, &rolled)) << "once";
    EXPECT_EQ(k.keeper.nextAskUs(), -1);
}

// The unit's commands tell the day's change to the keeper: the adapter's
// roll is told once, as "day changed"; the market's day asks the broker only
// while the account's day lags behind it; anything else is left alone.
TEST_F(LOCTradingDayKeeperTest, AChangeOfTheDayIsToldOnceAndTheMarketsDayAsksTheBroker)
{
    Keeper k;
    const auto told = [&k](int day, bool prompted) {
        auto *command = new LOCTradeCommandOnTradingDay;
        command->tradingDay = QString::number(day);
        command->prompted = prompted;
        return k.keeper.dispatch(command);
    };
    LOCTradeCommandBase other;
    EXPECT_FALSE(k.keeper.dispatch(&other));
    ASSERT_TRUE(told(kDay, true));
    EXPECT_TRUE(k.told.asked.isEmpty()) << "the account's own day";
    ASSERT_TRUE(told(kDay + 1, true));
    EXPECT_EQ(k.told.asked, QStringList{QString::number(kDay + 1)});
    k.book.rollTo(kDay + 1);
    ASSERT_TRUE(told(kDay + 1, false));
    ASSERT_TRUE(told(kDay + 1, false));
    EXPECT_EQ(k.told.changed, QStringList{QString::number(kDay + 1)}) << "once";
    k.keeper.tellUntoldDay();
    EXPECT_EQ(k.told.changed.size(), 1) << "told already";
    k.book.rollTo(kDay + 2);
    k.keeper.tellUntoldDay();
    EXPECT_EQ(k.told.changed.last(), QString::number(kDay + 2)) << "a roll never told, as the unit stops";
}

} // namespace
