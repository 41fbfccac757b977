#include "form/market/QuoteDisplay/QdBarMerger.h"

#include "form/market/QuoteDisplay/QdBarGrid.h"

#include "model/InstrumentQuoteModel.h"
#include "model/sinalKlineData.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdTimeScale.h"

#include <gtest/gtest.h>

#include <cmath>

using QuoteDisplay::QdBarList;
using QuoteDisplay::QdBarType;
using QuoteDisplay::QdTimeScale;
using QuoteDisplay::QdTimeSegment;

namespace {

const QDate day(2026, 12, 14);

QDateTime at(int h, int m, int s = 0)
{
    return QuoteDisplay::QdExchangeTime::dateTime(day, QTime(h, m, s));
}

QdBarType bar(const QDateTime &start, const QDateTime &end, double close, double volume,
              double average = 0.0, double turnover = 0.0)
{
    QdBarType b;
    b.startTime = start;
    b.endTime = end;
    b.open = b.high = b.low = b.close = close;
    b.volume = volume;
    b.average = average;
    b.turnover = turnover;
    return b;
}

InstrumentQuoteModel quote(const QString &id, int updateTime, float last, int volume)
{
    InstrumentQuoteModel q;
    q.instrumentID = id;
    q.updateTime = updateTime;
    q.date = QStringLiteral("20261214");
    q.lastPrice = last;
    q.volume = volume;
    q.openInterest = 1000;
    return q;
}

sinalKlineData push(const QString &id, const QDateTime &start, const QDateTime &end, float close,
                    int volume)
{
    sinalKlineData k;
    k.instrumentID = id;
    k.year = start.date().year();
    k.month = start.date().month();
    k.day = start.date().day();
    k.hour = start.time().hour();
    k.minute = start.time().minute();
    k.open = k.high = k.low = k.close = close;
    k.volume = volume;
    k.oi = 1000;
    k.endDate = end.date().year() * 10000 + end.date().month() * 100 + end.date().day();
    k.endTime = end.time().hour() * 100 + end.time().minute();
    return k;
}

// "hh:mm-hh:mm" per bar, readable in a failure.
QStringList spans(const QdBarList &bars)
{
    QStringList out;
    for (const QdBarType &b : bars)
        out << b.startTime.toString("hh:mm") + "-" + b.endTime.toString("hh:mm");
    return out;
}

// A merger over its own lists and time scale.
class MergerFixture : public ::testing::Test
{
protected:
    MergerFixture()
        : timeScale(QdTimeScale::Create()), kLine(std::make_shared<QdBarList>()),
          trend(std::make_shared<QdBarList>()), merger(timeScale, kLine, trend)
    {
    }

    std::shared_ptr<QdTimeScale> timeScale;
    std::shared_ptr<QdBarList> kLine;
    std::shared_ptr<QdBarList> trend;
    QdBarMerger merger;
    const QString id = QStringLiteral("rb2705");
};

// Morning sessions of a domestic futures day, with the 10:15-10:30 break.
class QdBarMergerTest : public MergerFixture
{
protected:
    QdBarMergerTest()
    {
        timeScale->addSegments({QdTimeSegment{at(9, 0), at(10, 15), 20261214},
                                QdTimeSegment{at(10, 30), at(11, 30), 20261214}});
    }
};

TEST(QdBarMergerTime, QuoteUpdateTimeWithoutLeadingZeros)
{
    struct Case
    {
        int updateTime;
        QTime expected;
    };
    for (const Case &c : {Case{93015, QTime(9, 30, 15)}, Case{3000, QTime(0, 30, 0)},
                          Case{213000, QTime(21, 30, 0)}}) {
        InstrumentQuoteModel q;
        q.updateTime = c.updateTime;
        q.date = QStringLiteral("20261214");
        EXPECT_EQ(QdBarMerger::quoteTime(q), QuoteDisplay::QdExchangeTime::dateTime(day, c.expected))
            << c.updateTime;
    }
    EXPECT_EQ(QdBarMerger::compactDateTime(20261214, 905), at(9, 5));
}

TEST(QdBarMergerTime, AverageKeepsPreviousWithoutVolume)
{
    struct Case
    {
        double turnover, previousTurnover, previousAverage, added, expected;
    };
    for (const Case &c : {Case{400.0, 300.0, 100.0, 1.0, 100.0},  // 3 lots + 1 lot at 100
                          Case{0.0, 0.0, 0.0, 0.0, 0.0},          // nothing traded yet
                          Case{250.0, 300.0, 100.0, -3.0, 100.0}, // denominator 0
                          Case{50.0, 0.0, 0.0, 0.0, 0.0}}) {
        const double average = QdBarMerger::nextAverage(c.turnover, c.previousTurnover,
                                                        c.previousAverage, c.added);
        EXPECT_FALSE(std::isnan(average));
        EXPECT_DOUBLE_EQ(average, c.expected);
    }
}

TEST_F(QdBarMergerTest, QuoteAfterGapWritesFillersThenItsBar)
{
    kLine->UpdateBar(bar(at(10, 0), at(10, 5), 3500, 10));
    merger.setKLineType(5);
    const InstrumentQuoteModel previous = quote(id, 100459, 3500, 100);
    EXPECT_EQ(merger.mergeQuote(id, quote(id, 103100, 3510, 104), previous),
              QdBarMerger::KLineChanged);
    // Fillers at the last close up to the break; the quote's bar opens at
    // 10:30, where the day's five-minute bars begin after the break, and
    // holds what was traded since the quote before.
    EXPECT_EQ(spans(*kLine), QStringList({"10:00-10:05", "10:05-10:10", "10:10-10:15", "10:30-10:35"}));
    EXPECT_DOUBLE_EQ((*kLine)[1].close, 3500);
    EXPECT_DOUBLE_EQ((*kLine)[1].volume, 0);
    EXPECT_DOUBLE_EQ((*kLine)[3].close, 3510);
    EXPECT_DOUBLE_EQ((*kLine)[3].volume, 4);
    EXPECT_EQ(merger.minuteVolumes().value(at(10, 31)).volume, 4);
}

TEST_F(QdBarMergerTest, QuoteInsideLastBarUpdatesIt)
{
    kLine->UpdateBar(bar(at(10, 30), at(10, 35), 3500, 10));
    trend->UpdateBar(bar(at(10, 31), at(10, 32), 3500, 10, 3500, 35000));
    merger.mergeQuote(id, quote(id, 103115, 3520, 105), quote(id, 103110, 3500, 100));
    const QdBarType &k = kLine->getLastBar();
    EXPECT_DOUBLE_EQ(k.close, 3520);
    EXPECT_DOUBLE_EQ(k.high, 3520);
    EXPECT_DOUBLE_EQ(k.volume, 15);
    const QdBarType &t = trend->getLastBar();
    EXPECT_DOUBLE_EQ(t.volume, 15);
    EXPECT_DOUBLE_EQ(t.turnover, 35000 + 5 * 3500);
    EXPECT_DOUBLE_EQ(t.average, 3500);
}

TEST_F(QdBarMergerTest, PushesPastTheSessionsSayTheLastBarStays)
{
    // The last bars end the morning; a quote or a push after 11:30 has no
    // session to go into, one before it folds into its bar.
    kLine->UpdateBar(bar(at(11, 25), at(11, 30), 3500, 10));
    trend->UpdateBar(bar(at(11, 29), at(11, 30), 3500, 10, 3500, 35000));
    merger.setKLineType(5);
    const InstrumentQuoteModel previous = quote(id, 112900, 3500, 100);
    struct Case
    {
        const char *what;
        int changed;
    };
    const Case cases[] = {
        {"quote after the close", merger.mergeQuote(id, quote(id, 140510, 3530, 110), previous)},
        {"push after the close", merger.mergeKLine(id, push(id, at(14, 7), at(14, 8), 3530, 10))},
        {"quote of the last minute", merger.mergeQuote(id, quote(id, 112930, 3520, 104), previous)},
    };
    EXPECT_EQ(cases[0].changed, QdBarMerger::OutsideSessions) << cases[0].what;
    EXPECT_EQ(cases[1].changed, QdBarMerger::OutsideSessions) << cases[1].what;
    EXPECT_EQ(cases[2].changed, QdBarMerger::KLineChanged | QdBarMerger::TrendChanged) << cases[2].what;
    EXPECT_EQ(spans(*kLine), QStringList{"11:25-11:30"});
    EXPECT_DOUBLE_EQ(kLine->getLastBar().close, 3520);
}

TEST_F(QdBarMergerTest, QuoteOfAnotherInstrumentIgnored)
{
    kLine->UpdateBar(bar(at(10, 30), at(10, 35), 3500, 10));
    EXPECT_EQ(merger.mergeQuote(id, quote(QStringLiteral("ag2706"), 103300, 9000, 50),
                                quote(id, 103100, 3500, 10)),
              QdBarMerger::NothingChanged);
    EXPECT_EQ(merger.mergeQuote(id, quote(QString(), 103300, 9000, 50), quote(id, 103100, 3500, 10)),
              QdBarMerger::NothingChanged);
    EXPECT_DOUBLE_EQ(kLine->getLastBar().close, 3500);
    EXPECT_TRUE(merger.minuteVolumes().isEmpty());
}

TEST_F(QdBarMergerTest, PushReplacesCountedVolume)
{
    kLine->UpdateBar(bar(at(10, 30), at(10, 35), 3500, 0));
    trend->UpdateBar(bar(at(10, 31), at(10, 32), 3500, 0, 3500, 0));
    merger.mergeQuote(id, quote(id, 103110, 3500, 1120), quote(id, 103100, 3500, 1000));
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 120);

    const int changed = merger.mergeKLine(id, push(id, at(10, 31), at(10, 32), 3500, 150));
    EXPECT_EQ(changed, QdBarMerger::KLineChanged | QdBarMerger::TrendChanged);
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 150);
    EXPECT_DOUBLE_EQ(trend->getLastBar().volume, 150);
    EXPECT_FALSE(std::isnan(trend->getLastBar().average));
    EXPECT_EQ(merger.minuteVolumes().value(at(10, 31)).volume, 150);

    // The same minute pushed again, and again after a quote traded 5 more
    // and the push says 160: the bars hold what the pushes say, never the
    // volume twice.
    merger.mergeKLine(id, push(id, at(10, 31), at(10, 32), 3500, 150));
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 150);
    merger.mergeQuote(id, quote(id, 103130, 3500, 1125), quote(id, 103110, 3500, 1120));
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 155);
    merger.mergeKLine(id, push(id, at(10, 31), at(10, 32), 3500, 160));
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 160);
    EXPECT_DOUBLE_EQ(trend->getLastBar().volume, 160);
    merger.mergeQuote(id, quote(id, 103140, 3500, 1126), quote(id, 103130, 3500, 1125));
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 161);
}

TEST_F(QdBarMergerTest, PushTwoBarsAheadGetsOneFiller)
{
    kLine->UpdateBar(bar(at(9, 0), at(9, 5), 3500, 10));
    trend->UpdateBar(bar(at(9, 4), at(9, 5), 3500, 10, 0.0, 0.0));
    merger.setKLineType(5);
    const int changed = merger.mergeKLine(id, push(id, at(9, 10), at(9, 11), 3530, 7));
    EXPECT_EQ(changed, QdBarMerger::KLineChanged | QdBarMerger::TrendChanged);
    EXPECT_EQ(spans(*kLine), QStringList({"09:00-09:05", "09:05-09:10", "09:10-09:15"}));
    EXPECT_DOUBLE_EQ((*kLine)[1].volume, 0);
    EXPECT_DOUBLE_EQ((*kLine)[2].close, 3530);
    EXPECT_DOUBLE_EQ((*kLine)[2].volume, 7);
    // The time-share list fills 9:05 .. 9:10 minute by minute; an average of 0
    // before gives the new bar's average from its own trade, never NaN.
    EXPECT_EQ(trend->getCount(), 7);
    EXPECT_DOUBLE_EQ(trend->getLastBar().average, 3530);
}

TEST_F(QdBarMergerTest, PushWithoutVolumeKeepsAverage)
{
    trend->UpdateBar(bar(at(9, 4), at(9, 5), 3500, 0, 0.0, 0.0));
    merger.mergeKLine(id, push(id, at(9, 5), at(9, 6), 3510, 0));
    EXPECT_FALSE(std::isnan(trend->getLastBar().average));
    EXPECT_DOUBLE_EQ(trend->getLastBar().average, 0.0);
}

TEST_F(QdBarMergerTest, PushIgnoredForOtherInstrumentOrEmptySpan)
{
    kLine->UpdateBar(bar(at(9, 0), at(9, 5), 3500, 10));
    EXPECT_EQ(merger.mergeKLine(id, push(QStringLiteral("ag2706"), at(9, 5), at(9, 6), 1, 1)),
              QdBarMerger::NothingChanged);
    EXPECT_EQ(merger.mergeKLine(id, push(id, at(9, 5), at(9, 5), 1, 1)),
              QdBarMerger::NothingChanged);
    EXPECT_EQ(kLine->getCount(), 1);
}

// Two trading days of a product with a night session: the day's count of
// volume starts again at 21:00, and no live bar reaches back into the day
// before.
class QdBarMergerDayChangeTest : public MergerFixture
{
protected:
    QdBarMergerDayChangeTest()
    {
        for (int tradingDay : {20261214, 20261215}) {
            const QDate d(tradingDay / 10000, tradingDay / 100 % 100, tradingDay % 100);
            const auto on = [](const QDate &date, int h, int m) {
                return QuoteDisplay::QdExchangeTime::dateTime(date, QTime(h, m));
            };
            timeScale->addSegments({QdTimeSegment{on(d.addDays(-1), 21, 0), on(d.addDays(-1), 23, 0), tradingDay},
                                    QdTimeSegment{on(d, 9, 0), on(d, 10, 15), tradingDay},
                                    QdTimeSegment{on(d, 10, 30), on(d, 11, 30), tradingDay},
                                    QdTimeSegment{on(d, 13, 30), on(d, 15, 0), tradingDay}});
        }
        kLine->UpdateBar(bar(at(14, 55), at(15, 0), 3500, 500));
        trend->UpdateBar(bar(at(14, 59), at(15, 0), 3500, 50, 3490, 3490 * 900.0));
        merger.setKLineType(5);
    }
};

TEST_F(QdBarMergerDayChangeTest, LiveBarsCountTheDaysVolumeOnTheirBoundaries)
{
    struct Step
    {
        enum Kind { Quote, Push } kind;
        int hhmmss;
        int volume; // cumulative for a quote, the minute's for a push
    };
    // After the close of 2026-12-14 (cumulative 100000) the night of the
    // next trading day starts its count at 0; a push says less than the
    // quotes counted, and a late quote says less than the one before it.
    const Step steps[] = {
        {Step::Quote, 145958, 100000}, {Step::Quote, 210005, 30},  {Step::Push, 2100, 25},
        {Step::Quote, 210459, 60},     {Step::Quote, 210501, 70},  {Step::Quote, 210502, 65},
        {Step::Quote, 211230, 90},     {Step::Push, 2112, 15},     {Step::Quote, 211231, 95},
    };
    InstrumentQuoteModel previous;
    for (const Step &s : steps) {
        if (s.kind == Step::Quote) {
            InstrumentQuoteModel q = quote(id, s.hhmmss, 3500, s.volume);
            merger.mergeQuote(id, q, previous);
            previous = q;
        } else {
            const QDateTime start = at(s.hhmmss / 100, s.hhmmss % 100);
            merger.mergeKLine(id, push(id, start, start.addSecs(60), 3500, s.volume));
        }
        for (const QdBarType &b : *kLine)
            EXPECT_GE(b.volume, 0) << s.hhmmss << " " << b.startTime.toString().toStdString();
        for (const QdBarType &b : *trend)
            EXPECT_GE(b.volume, 0) << s.hhmmss << " " << b.startTime.toString().toStdString();
    }
    // The day before keeps its last bar; the new day's bars open at :00/:05.
    EXPECT_EQ(spans(*kLine), QStringList({"14:55-15:00", "21:00-21:05", "21:05-21:10", "21:10-21:15"}));
    EXPECT_DOUBLE_EQ((*kLine)[0].volume, 500);
    // 21:00-21:05: 30 counted, the push made its minute 25, then 30 more.
    EXPECT_DOUBLE_EQ((*kLine)[1].volume, 55);
    EXPECT_DOUBLE_EQ((*kLine)[2].volume, 10);
    // 21:10-21:15: 20 counted at 21:12, the push made it 15, then 5 more.
    EXPECT_DOUBLE_EQ((*kLine)[3].volume, 20);
    const QdBarType &night = (*trend)[1];
    EXPECT_EQ(night.startTime, at(21, 0));
    EXPECT_DOUBLE_EQ(night.volume, 25);
    // The time-share average starts again with the day.
    EXPECT_DOUBLE_EQ(night.average, 3500);
}

// A quote older than the newest one seen (a late packet) moves no volume,
// and the next quote counts from the newest one, not from the late one.
TEST_F(QdBarMergerDayChangeTest, ALateQuoteCountsNoVolumeAndIsNoBase)
{
    struct Step
    {
        const char *date;
        int hhmmss;
        int volume;
    };
    struct Case
    {
        const char *what;
        Step late;
        int after; // the cumulative volume of the quote after the late one
        double newBar;
    };
    const Case cases[] = {
        {"same trading day", {"20261214", 210350, 1005}, 1020, 10},
        {"the day before, between night quotes", {"20261214", 145959, 100000}, 1060, 50},
    };
    for (const Case &c : cases) {
        kLine->Clear();
        trend->Clear();
        merger.clear();
        kLine->UpdateBar(bar(at(14, 55), at(15, 0), 3500, 500));
        trend->UpdateBar(bar(at(14, 59), at(15, 0), 3500, 50, 3490, 3490 * 900.0));
        // The snapshot after the close, then the night's first quotes.
        InstrumentQuoteModel previous = quote(id, 145958, 3500, 100000);
        const Step steps[] = {{"20261214", 210400, 1010}, c.late, {"20261214", 210501, c.after}};
        for (const Step &step : steps) {
            InstrumentQuoteModel q = quote(id, step.hhmmss, 3500, step.volume);
            q.date = QString::fromLatin1(step.date);
            merger.mergeQuote(id, q, previous);
            previous = q;
        }
        EXPECT_EQ(spans(*kLine), QStringList({"14:55-15:00", "21:00-21:05", "21:05-21:10"})) << c.what;
        EXPECT_DOUBLE_EQ((*kLine)[0].volume, 500) << c.what;
        EXPECT_DOUBLE_EQ((*kLine)[1].volume, 1010) << c.what;
        EXPECT_DOUBLE_EQ((*kLine)[2].volume, c.newBar) << c.what;
        EXPECT_DOUBLE_EQ(trend->getLastBar().volume, c.newBar) << c.what;
        EXPECT_EQ(merger.minuteVolumes().value(at(21, 5)).volume, int(c.newBar)) << c.what;
    }
}

TEST_F(QdBarMergerDayChangeTest, ANewDayNeitherFillsNorJoinsTheDayBefore)
{
    const QDateTime night = QuoteDisplay::QdExchangeTime::dateTime(day, QTime(21, 7));
    struct Case
    {
        const char *what;
        QdBarType last;
        QStringList bars;
    };
    const Case cases[] = {
        // The day before ended early: no fillers for its last half hour.
        {"last bar before the close", bar(at(14, 30), at(14, 35), 3500, 500), {"14:30-14:35", "21:05-21:10"}},
        // A bar the server sent over both days takes nothing of the new one.
        {"last bar over both days", bar(at(14, 55), night.addSecs(600), 3500, 500), {"14:55-21:17"}},
    };
    for (const Case &c : cases) {
        kLine->Clear();
        kLine->UpdateBar(c.last);
        merger.clear();
        merger.mergeQuote(id, quote(id, 210700, 3600, 20), quote(id, 145958, 3500, 100000));
        EXPECT_EQ(spans(*kLine), c.bars) << c.what;
        EXPECT_DOUBLE_EQ((*kLine)[0].close, 3500) << c.what;
    }
}

TEST_F(QdBarMergerDayChangeTest, BarsOpenOnTheDaysGridAfterABreakAndAtTheClose)
{
    struct Case
    {
        int period;
        int hhmmss;
        const char *bar;
    };
    const Case cases[] = {
        // Counted from 21:00: a 30-minute bar runs over the 10:15 break.
        {30, 103500, "10:00-10:45"},
        {15, 103500, "10:30-10:45"},
        {60, 140000, "11:15-14:15"},
        // The closing tick belongs to the bar that ends with the day.
        {5, 150000, "14:55-15:00"},
        {60, 150000, "14:15-15:00"},
        {1440, 93000, "21:00-15:00"},
    };
    for (const Case &c : cases) {
        const QdBarGrid::Span span =
            QdBarGrid::barAt(*timeScale, QuoteDisplay::QdExchangeTime::dateTime(QDate(2026, 12, 15), QTime(c.hhmmss / 10000, c.hhmmss / 100 % 100)), c.period);
        EXPECT_EQ(span.start.toString("hh:mm") + "-" + span.end.toString("hh:mm"), QString::fromLatin1(c.bar))
            << c.period << " " << c.hhmmss;
    }
    EXPECT_FALSE(QdBarGrid::barAt(*timeScale, at(16, 0), 5).isValid());
    EXPECT_EQ(QdBarGrid::sessionTime(*timeScale, at(15, 0)), at(21, 0));
}

// Trading days Monday 2026-12-14 to Monday 2026-12-21, each with a night
// session on the evening before (Friday's for a Monday).
class QdBarMergerWeekTest : public MergerFixture
{
protected:
    QdBarMergerWeekTest()
    {
        QDate eve(2026, 12, 11);
        for (QDate d(2026, 12, 14); d <= QDate(2026, 12, 21); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const int tradingDay = d.year() * 10000 + d.month() * 100 + d.day();
            timeScale->addSegments({QdTimeSegment{on(eve, 21, 0), on(eve, 23, 0), tradingDay},
                                    QdTimeSegment{on(d, 9, 0), on(d, 11, 30), tradingDay},
                                    QdTimeSegment{on(d, 13, 30), on(d, 15, 0), tradingDay}});
            eve = d;
        }
        merger.setKLineType(10080);
    }

    static QDateTime on(const QDate &date, int h, int m)
    {
        return QuoteDisplay::QdExchangeTime::dateTime(date, QTime(h, m));
    }

    static QString describe(const QdBarType &b)
    {
        return b.startTime.toString("MM-dd hh:mm") + "-" + b.endTime.toString("MM-dd hh:mm");
    }

    InstrumentQuoteModel quoteOn(const QDate &date, int hhmmss, int volume) const
    {
        InstrumentQuoteModel q = quote(id, hhmmss, 3600, volume);
        q.date = date.toString("yyyyMMdd");
        return q;
    }
};

TEST_F(QdBarMergerWeekTest, AWeekBarOpensOnItsWeeksFirstTradingDay)
{
    // The week before, as history wrote it.
    kLine->UpdateBar(bar(on(QDate(2026, 12, 4), 21, 0), on(QDate(2026, 12, 11), 15, 0), 3500, 9000));
    struct Case
    {
        const char *what;
        QDate date;
        int hhmmss;
        QString bar;
    };
    const Case cases[] = {
        // Wednesday the 16th: the bar of the week that opened with Monday's
        // night session, through the last day the sessions know of it.
        {"Wednesday", QDate(2026, 12, 16), 100000, "12-11 21:00-12-18 15:00"},
        {"Friday", QDate(2026, 12, 18), 140000, "12-11 21:00-12-18 15:00"},
        // Friday night is Monday's session: the next week.
        {"Friday night", QDate(2026, 12, 18), 213000, "12-18 21:00-12-21 15:00"},
    };
    InstrumentQuoteModel previous = quoteOn(QDate(2026, 12, 11), 145959, 100);
    int volume = 100;
    for (const Case &c : cases) {
        volume += 10;
        const InstrumentQuoteModel q = quoteOn(c.date, c.hhmmss, volume);
        merger.mergeQuote(id, q, previous);
        previous = q;
        EXPECT_EQ(describe(kLine->getLastBar()), c.bar) << c.what;
    }
    EXPECT_EQ(kLine->getCount(), 3);
    EXPECT_DOUBLE_EQ((*kLine)[0].volume, 9000);
}

TEST_F(QdBarMergerWeekTest, AHistoryWeekBarStillFormingKeepsItsPlace)
{
    // The forming week as a history reply gives it: it lies where the live
    // week bar does, so the quotes go on in it.
    QdBarMerger::PartialBar partial{on(QDate(2026, 12, 11), 21, 0), 3500, 3600, 3400, 3550, 700, 900};
    ASSERT_TRUE(merger.applyPartialBar(partial));
    ASSERT_EQ(kLine->getCount(), 1);
    EXPECT_EQ(describe(kLine->getLastBar()), "12-11 21:00-12-18 15:00");
    merger.mergeQuote(id, quoteOn(QDate(2026, 12, 17), 100000, 5020), quoteOn(QDate(2026, 12, 17), 95959, 5000));
    EXPECT_EQ(kLine->getCount(), 1);
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 720);
    EXPECT_DOUBLE_EQ(kLine->getLastBar().close, 3600);
}

// The first quotes often come before the sessions do. Their trading day is
// then unknown, not the calendar's: a night session belongs to the next
// trading day, and a demo's live session to the day it replays, so a day
// guessed from the calendar would make the quotes after the sessions look
// like a new day (all the day's volume in one bar) or late ones (no
// volume at all).
TEST_F(MergerFixture, QuotesBeforeTheSessionsLeaveTheLiveVolumeToTheCumulative)
{
    struct Case
    {
        const char *what;
        QDate calendar;
        int tradingDay;
        int hour;
    };
    const Case cases[] = {{"night session of the next trading day", QDate(2026, 12, 14), 20261215, 21},
                          {"live session of a replayed day", QDate(2026, 12, 14), 20240105, 14}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        timeScale->clear();
        kLine->Clear();
        trend->Clear();
        merger.clear();
        merger.setKLineType(5);
        const auto time = [&](int m, int s) {
            return QuoteDisplay::QdExchangeTime::dateTime(c.calendar, QTime(c.hour, m, s));
        };
        const auto quoteAt = [&](int m, int s, int volume) {
            InstrumentQuoteModel q = quote(id, c.hour * 10000 + m * 100 + s, 3500, volume);
            q.date = c.calendar.toString(QStringLiteral("yyyyMMdd"));
            return q;
        };
        InstrumentQuoteModel previous = quoteAt(0, 3, 1000);
        merger.mergeQuote(id, previous, InstrumentQuoteModel());
        timeScale->addSegments({QdTimeSegment{time(0, 0), time(0, 0).addSecs(2 * 3600), c.tradingDay}});
        // History read after that quote: 10 lots in the bar so far.
        kLine->UpdateBar(bar(time(0, 0), time(5, 0), 3500, 10));
        trend->UpdateBar(bar(time(0, 0), time(1, 0), 3500, 10, 3500, 35000));
        for (const InstrumentQuoteModel &q : {quoteAt(1, 0, 1005), quoteAt(2, 0, 1020), quoteAt(6, 0, 1050)}) {
            merger.mergeQuote(id, q, previous);
            previous = q;
        }
        ASSERT_EQ(spans(*kLine), QStringList({time(0, 0).toString("hh:mm") + "-" + time(5, 0).toString("hh:mm"),
                                             time(5, 0).toString("hh:mm") + "-" + time(10, 0).toString("hh:mm")}));
        EXPECT_DOUBLE_EQ((*kLine)[0].volume, 30);
        EXPECT_DOUBLE_EQ((*kLine)[1].volume, 30);
        EXPECT_DOUBLE_EQ(trend->getLastBar().volume, 30);
    }
}

TEST_F(QdBarMergerTest, PartialBarFeedsLedgerAndBar)
{
    kLine->UpdateBar(bar(at(9, 0), at(9, 5), 3500, 10));
    merger.setKLineType(5);
    QdBarMerger::PartialBar inside{at(9, 3), 3500, 3520, 3490, 3510, 6, 900};
    EXPECT_TRUE(merger.applyPartialBar(inside));
    EXPECT_DOUBLE_EQ(kLine->getLastBar().volume, 16);
    EXPECT_DOUBLE_EQ(kLine->getLastBar().high, 3520);
    EXPECT_EQ(merger.minuteVolumes().value(at(9, 3)).volume, 6);

    QdBarMerger::PartialBar fresh{at(9, 5), 3510, 3515, 3505, 3512, 4, 901};
    EXPECT_TRUE(merger.applyPartialBar(fresh));
    EXPECT_EQ(kLine->getLastBar().endTime, at(9, 10));

    QdBarMerger::PartialBar outside{at(12, 0), 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(merger.applyPartialBar(outside));
}

} // namespace
