#include "model/AccountLedger.h"

#include <gtest/gtest.h>

namespace {

LOCTradeModel fill(const char *day, const char *tradeId, const char *exchange = "SHFE",
                   LOCTradeDirectionType direction = LOCTradeDirectionType_Buy)
{
    LOCTradeModel trade;
    trade.tradingDay = QString::fromLatin1(day);
    trade.exchangeId = QString::fromLatin1(exchange);
    trade.tradeIdOfFill = QString::fromLatin1(tradeId);
    trade.direction = direction;
    trade.volume = 1;
    return trade;
}

QStringList idsOf(const QList<LOCTradeModel> &fills)
{
    QStringList ids;
    for (const LOCTradeModel &trade : fills)
        ids << trade.tradeIdOfFill;
    return ids;
}

} // namespace

// An account's fills through its logins and days, as its units book them:
// each is new once, whichever login or return brings it.
TEST(AccountLedgerTest, EachFillIsNewOnceThroughLoginsAndDays)
{
    AccountLedger ledger;
    EXPECT_EQ(ledger.day(), 0);
    // The first login's list is what happened before anyone watched.
    AccountLedger::LoginFills first = ledger.takeLogin("20240103", {fill("20240103", "1"), fill("20240103", "2")});
    EXPECT_EQ(idsOf(first.known), (QStringList{"1", "2"}));
    EXPECT_TRUE(first.fresh.isEmpty());
    EXPECT_FALSE(first.dayChanged);
    EXPECT_EQ(ledger.day(), 20240103);

    EXPECT_FALSE(ledger.takeFill(fill("20240103", "2")));
    EXPECT_TRUE(ledger.takeFill(fill("20240103", "3")));
    EXPECT_FALSE(ledger.takeFill(fill("20240103", "3")));
    // The same trade id at another exchange, or on the other side, is
    // another fill; so is one that names no day, counted on the ledger's.
    EXPECT_TRUE(ledger.takeFill(fill("20240103", "3", "DCE")));
    EXPECT_TRUE(ledger.takeFill(fill("20240103", "3", "SHFE", LOCTradeDirectionType_Sell)));
    EXPECT_FALSE(ledger.takeFill(fill("", "1")));
    // A fill without a trade id cannot be told apart: new whenever it comes.
    EXPECT_TRUE(ledger.takeFill(fill("20240103", "")));
    EXPECT_TRUE(ledger.takeFill(fill("20240103", "")));

    // The link drops; the next login of the day lists what came meanwhile.
    AccountLedger::LoginFills again =
        ledger.takeLogin("20240103", {fill("20240103", "1"), fill("20240103", "3"), fill("20240103", "4")});
    EXPECT_EQ(idsOf(again.known), (QStringList{"1", "3"}));
    EXPECT_EQ(idsOf(again.fresh), QStringList{"4"});
    EXPECT_FALSE(again.dayChanged);

    // The front stays up into the next trading day, which numbers its fills
    // from 1 again: the day moves once, and yesterday's ids are new.
    EXPECT_TRUE(ledger.rollTo("20240104"));
    EXPECT_FALSE(ledger.rollTo("20240104"));
    EXPECT_FALSE(ledger.rollTo("20240103"));
    EXPECT_EQ(ledger.day(), 20240104);
    EXPECT_TRUE(ledger.takeFill(fill("20240104", "1")));
    EXPECT_FALSE(ledger.takeFill(fill("20240104", "1")));
    // A fill of a day gone belongs to books that are gone.
    EXPECT_FALSE(ledger.takeFill(fill("20240103", "9")));
    EXPECT_FALSE(ledger.takeFill(fill("20240102", "9")));

    // A login of a later day tells the change, and what it lists is new.
    AccountLedger::LoginFills later = ledger.takeLogin("20240105", {fill("20240105", "1")});
    EXPECT_TRUE(later.dayChanged);
    EXPECT_EQ(idsOf(later.fresh), QStringList{"1"});
}

// A broker that dates a fill before the day its login gave (an overseas
// exchange's calendar) has its fills counted: only a day the ledger moved on
// from is gone.
TEST(AccountLedgerTest, AFillDatedBeforeTheFirstLoginsDayCounts)
{
    AccountLedger ledger;
    ledger.takeLogin("20240105", {});
    EXPECT_TRUE(ledger.takeFill(fill("20240104", "1")));
    EXPECT_FALSE(ledger.takeFill(fill("20240104", "1")));
}

// The overseas broker dates each fill by its exchange's calendar, so a fill
// may carry the day before the one the latest login gave, and a login of the
// new day may list the fills counted the day before. Those are known; a fill
// of that earlier day that was never counted is news, where a domestic
// broker's would belong to books that are gone.
TEST(AccountLedgerTest, AnExchangeDatedFillOfTheDayBeforeTheLoginsIsNews)
{
    const struct
    {
        const char *name;
        AccountLedger::FillDates dates;
        QStringList freshAtTheNextLogin;
        bool lateFillIsNew;
    } cases[] = {
        {"login's day", AccountLedger::FillDates::TradingDay, {}, false},
        {"exchange's day", AccountLedger::FillDates::ExchangeDay, {"3"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountLedger ledger;
        ledger.setFillDates(c.dates);
        ledger.takeLogin("20240104", {fill("20240104", "1")});
        EXPECT_TRUE(ledger.takeFill(fill("20240104", "2")));
        // The link drops overnight; the next login gives the next day and
        // lists the fills of the day before, one of them made meanwhile.
        const AccountLedger::LoginFills next
            = ledger.takeLogin("20240105", {fill("20240104", "1"), fill("20240104", "2"), fill("20240104", "3")});
        EXPECT_TRUE(next.dayChanged);
        EXPECT_EQ(idsOf(next.fresh), c.freshAtTheNextLogin);
        // A late fill of the exchange's day before, then fills told again.
        EXPECT_EQ(ledger.takeFill(fill("20240104", "4")), c.lateFillIsNew);
        EXPECT_FALSE(ledger.takeFill(fill("20240104", "4")));
        EXPECT_FALSE(ledger.takeFill(fill("20240104", "2")));
        EXPECT_TRUE(ledger.takeFill(fill("20240105", "1")));
        EXPECT_FALSE(ledger.takeFill(fill("20240105", "1")));
        // A login of the next day again: what was counted the day before
        // is still known.
        ledger.takeLogin("20240108", {});
        EXPECT_FALSE(ledger.takeFill(fill("20240105", "1")));
        EXPECT_FALSE(ledger.takeFill(fill("20240104", "4")));
    }
}

TEST(AccountLedgerTest, ATradingDayIsEightDigitsOfADate)
{
    struct Case
    {
        const char *text;
        int day;
    };
    const Case cases[] = {{"20240104", 20240104}, {" 20240104 ", 20240104}, {"", 0}, {"2024010", 0},
                          {"20241304", 0}, {"abcdefgh", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(AccountLedger::dayNumber(QString::fromLatin1(c.text)), c.day) << c.text;
}

// Yesterday's and today's lots of one position on the next trading day.
TEST(AccountLedgerTest, APositionRollsItsLotsToYesterday)
{
    LOCInvestorPositionModel position;
    position.yesterdayVolume = 3;
    position.yesterdayAveragePrice = 3950;
    position.todayVolume = 1;
    position.todayAveragePrice = 3990;
    position.position = 4;
    position.openAveragePrice = 3960;
    position.closeProfit = 120;
    position.commission = 8;
    position.margin = 5000;
    AccountLedger::rollPosition(position);
    EXPECT_EQ(position.yesterdayVolume, 4);
    EXPECT_EQ(position.todayVolume, 0);
    EXPECT_EQ(position.position, 4);
    EXPECT_DOUBLE_EQ(position.yesterdayAveragePrice, 3960);
    EXPECT_DOUBLE_EQ(position.todayAveragePrice, 0);
    EXPECT_DOUBLE_EQ(position.openAveragePrice, 3960);
    EXPECT_DOUBLE_EQ(position.closeProfit, 0);
    EXPECT_DOUBLE_EQ(position.commission, 0);
    EXPECT_DOUBLE_EQ(position.margin, 5000);
}
