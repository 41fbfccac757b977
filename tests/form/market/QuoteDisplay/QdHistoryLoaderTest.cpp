/*
 * Runs QdHistoryLoader::run against two kinds of data source and checks the bars, the batches and
 * the positions it asks for. The fixture tests go through a real QdChartDataSource to the
 * simulator and read back the request bodies it received. The later tests replace kLines in a
 * subclass, so the answers are fixed and need no server. Each run takes a Request, which says what
 * is wanted, and a fresh State, which carries the begin of a range and the cancel flag. A finished
 * task, even a failed one, reports complete; a cancelled one does not.
 */
#include "form/market/QuoteDisplay/QdHistoryLoader.h"

#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdTimeScale.h"

#include "ChartSimulatorFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using QuoteDisplay::QdTimeScale;

namespace {

const QString kId = QStringLiteral("rb2405");

class QdHistoryLoaderTest : public ChartSimulatorFixture
{
protected:
    // The sessions of the simulator's last five trading days.
    std::shared_ptr<QdTimeScale> sessions()
    {
        // Asks the source anew on each call, so every request() built from it also sends a
        // segments query before the loader runs.
        auto scale = QdTimeScale::Create();
        scale->addSegments(source.segments(kId, false, -1).segments);
        return scale;
    }

    QdHistoryLoader::Request request(int period, int kind, int count)
    {
        QdHistoryLoader::Request r;
        r.instrumentId = kId;
        r.period = period;
        r.kind = kind;
        r.count = count;
        // The end is fixed at 15:00 on 5 January 2024, so the first position a minute request
        // sends can be checked as an exact number.
        r.needEnd = QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, 5), QTime(15, 0));
        r.timeScale = sessions();
        return r;
    }

    // Declared in the derived class, so it is built after the simulator fixture and destroyed
    // before it.
    QdChartDataSource source{[](bool) { return 1; }};
};

TEST_F(QdHistoryLoaderTest, CountRequestGoesBackInBatchesFromTheEarliestBar)
{
    QdHistoryLoader::State state;
    const QdHistoryLoader::Result result = QdHistoryLoader::run(source, request(5, 1, 500), state);
    ASSERT_TRUE(result.complete);
    // 500 bars split into batches of at most 200: 200 + 200 leaves 100 for the last.
    EXPECT_EQ(result.batchSizes, (std::vector<int>{200, 200, 100}));
    const QList<QJsonObject> bodies = bodiesTo(QStringLiteral("instrument/minuteklinedatecomplement"));
    ASSERT_EQ(bodies.size(), 3);
    // The position is written as year, month, day, hour and minute in one number, here the needEnd
    // of the request.
    EXPECT_EQ(bodies[0].value("datetime").toVariant().toLongLong(), 202401051500LL);
    // Each later batch starts at the earliest bar taken so far.
    QDateTime earliest = result.bars.front().startTime;
    // Only the first 200 bars belong to the first batch. The minimum is searched for rather than
    // read from one end, so the check does not depend on the order within the batch.
    for (size_t i = 0; i < 200 && i < result.bars.size(); ++i)
        earliest = std::min(earliest, result.bars[i].startTime);
    EXPECT_EQ(bodies[1].value("datetime").toVariant().toLongLong(), QdHistoryLoader::minutePosition(earliest));
    for (const auto &bar : result.bars)
        EXPECT_EQ(bar.startTime.secsTo(bar.endTime) % 60, 0);
}

TEST_F(QdHistoryLoaderTest, RangeRequestStopsAtItsBegin)
{
    QdHistoryLoader::State state;
    // The lower bound of a range travels in the state, not in the request, whose count is 0 here.
    state.needBeginMsecs = QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, 5), QTime(13, 30)).toMSecsSinceEpoch();
    const QdHistoryLoader::Result result = QdHistoryLoader::run(source, request(1, 0, 0), state);
    ASSERT_TRUE(result.complete);
    // 13:30 to 15:00 is 90 minutes, so 200 one-minute bars already reach past the begin and no
    // second batch is due.
    EXPECT_EQ(result.batchSizes, (std::vector<int>{200}));
    EXPECT_FALSE(result.bars.empty());
}

TEST_F(QdHistoryLoaderTest, DayBarsStartFromTheLatestWithoutBars)
{
    QdHistoryLoader::State state;
    const QdHistoryLoader::Result result = QdHistoryLoader::run(source, request(1440, 1, 3), state);
    ASSERT_TRUE(result.complete);
    const QList<QJsonObject> bodies = bodiesTo(QStringLiteral("instrument/daykline"));
    ASSERT_FALSE(bodies.isEmpty());
    // Either no timestamp at all or one that is not positive counts as asking for the latest bars.
    EXPECT_FALSE(bodies[0].contains("timestamp") && bodies[0].value("timestamp").toDouble() > 0);
}

TEST_F(QdHistoryLoaderTest, FailuresEndTheTaskWithTheirText)
{
    struct Case
    {
        QString instrument;
        QJsonObject control;
        QString text;
    };
    const QList<Case> cases{
        {QStringLiteral("zz9999"), {}, QStringLiteral("未获取合约：zz9999 的K线数据")},
        {kId, QJsonObject{{"status", 500}}, QStringLiteral("获取K线数据失败，code:")},
    };
    for (const Case &c : cases) {
        // A case without a control of its own sets status 0, so it does not inherit the setting of
        // another case.
        ASSERT_TRUE(simulator.control(c.control.isEmpty() ? QJsonObject{{"status", 0}} : c.control));
        LogCapture log;
        QdHistoryLoader::Request r;
        r.instrumentId = c.instrument;
        r.period = 5;
        r.kind = 1;
        r.count = 10;
        r.needEnd = QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, 5), QTime(15, 0));
        // An empty time scale is used instead of sessions(), so no segments are asked for once the
        // control is set.
        r.timeScale = QdTimeScale::Create();
        QdHistoryLoader::State state;
        const QdHistoryLoader::Result result = QdHistoryLoader::run(source, r, state);
        // A failure still completes the task; it shows only in the missing bars and the logged
        // text.
        EXPECT_TRUE(result.complete);
        EXPECT_TRUE(result.bars.empty());
        EXPECT_GE(log.count(c.text), 1) << c.text.toStdString();
    }
    // The last case leaves status 500 set, so it is put back to 0 here.
    simulator.control(QJsonObject{{"status", 0}});
}

TEST_F(QdHistoryLoaderTest, CancelledTaskBringsNothing)
{
    QdHistoryLoader::State state;
    // Set before the run, so the loader must notice it before its first bar request.
    state.cancelled = true;
    const QdHistoryLoader::Result result = QdHistoryLoader::run(source, request(5, 1, 500), state);
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(bodiesTo(QStringLiteral("instrument/minuteklinedatecomplement")).isEmpty());
}

// A server whose week history ends with the week still forming (no end of
// its own): the bar is kept, from the week's first trading day through the
// last day the sessions know, not dropped for an end seven days on.
class FormingWeekSource : public QdChartDataSource
{
public:
    KLineBatch kLines(const QString &, bool, int, qint64, int) const override
    {
        KLineBatch batch;
        batch.result = 0;
        batch.hasEntry = true;
        KLineModel forming;
        forming.ts = 1;
        forming.startDate = 20240101;
        forming.startTime = 900;
        forming.open = forming.high = forming.low = forming.close = 3600;
        forming.volume = 1200;
        // Together with the end date and time left unset, this marks the week as still forming.
        forming.fin = 0;
        batch.bars.append(forming);
        return batch;
    }
};

// Five day bars, 1 to 5 January 2024, served oldest first as a server
// does, at most two an answer: each answer the newest ones before the
// position asked for (the newest of all without one).
class PagedDaySource : public QdChartDataSource
{
public:
    PagedDaySource()
        : QdChartDataSource([](bool) { return 1; })
    {
    }

    KLineBatch kLines(const QString &, bool, int, qint64 position, int count) const override
    {
        positions.push_back(position);
        KLineBatch batch;
        batch.result = 0;
        batch.hasEntry = true;
        // The size test counts only bars taken, so days skipped by the position below do not use
        // up the limit of two.
        for (int day = 5; day >= 1 && batch.bars.size() < std::min(count, 2); --day) {
            KLineModel bar;
            bar.ts = QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, day), QTime(9, 0)).toMSecsSinceEpoch();
            // The position itself is excluded. With position at day 4, days 5 and 4 are skipped
            // and the answer is days 2 and 3.
            if (position > 0 && bar.ts >= position)
                continue;
            bar.startDate = bar.endDate = 20240100 + day;
            bar.startTime = 900;
            bar.endTime = 1500;
            bar.fin = 1;
            bar.open = bar.high = bar.low = bar.close = 3600 + day;
            // The loop runs from newest to oldest, so prepending leaves the batch oldest first.
            batch.bars.prepend(bar);
        }
        return batch;
    }

    // Mutable because kLines is const but has to record each position it is asked for.
    mutable std::vector<qint64> positions;
};

std::shared_ptr<QdTimeScale> januaryDays()
{
    auto scale = QdTimeScale::Create();
    for (int day = 1; day <= 5; ++day) {
        const QDate date(2024, 1, day);
        scale->addSegment({QuoteDisplay::QdExchangeTime::dateTime(date, QTime(9, 0)),
                           QuoteDisplay::QdExchangeTime::dateTime(date, QTime(15, 0)), 20240100 + day});
    }
    return scale;
}

// Each batch reaches back from the earliest day taken so far, so no day is
// asked for twice; the start of the history ends the task quietly, and a
// count beyond it takes every day once.
TEST(QdHistoryDayTest, BatchesReachBackFromTheEarliestDayAndStopAtTheFirst)
{
    struct Case
    {
        int count;
        std::vector<int> days;
        size_t batches;
    };
    // Days come oldest first within a batch, with the batches in the order fetched. For 10, the
    // answers are 4 and 5, then 2 and 3, then 1, then an empty fourth one that ends the history.
    const Case cases[] = {
        {4, {4, 5, 2, 3}, 2},
        {10, {4, 5, 2, 3, 1}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // A new source for each case, so positions starts empty.
        PagedDaySource source;
        QdHistoryLoader::Request r;
        r.instrumentId = kId;
        r.period = 1440;
        r.kind = 1;
        r.count = c.count;
        r.needEnd = QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, 5), QTime(15, 0));
        r.timeScale = januaryDays();
        QdHistoryLoader::State state;
        LogCapture log;
        const QdHistoryLoader::Result result = QdHistoryLoader::run(source, r, state);
        ASSERT_TRUE(result.complete);
        std::vector<int> days;
        for (const auto &bar : result.bars)
            days.push_back(bar.startTime.date().day());
        EXPECT_EQ(days, c.days);
        ASSERT_EQ(source.positions.size(), c.batches);
        EXPECT_EQ(source.positions[0], -1);
        for (size_t i = 1; i < source.positions.size(); ++i) {
            // The earliest day after i full batches: 4 for i = 1, 2 for i = 2. For i = 3 it gives
            // 0, which is raised to 1 below, as the third batch held day 1 alone.
            const int day = 5 - 2 * int(i) + 1;
            EXPECT_EQ(source.positions[i],
                      QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, std::max(day, 1)), QTime(9, 0))
                          .toMSecsSinceEpoch())
                << i;
        }
        // Running out of history is not an error, unlike the unknown instrument above, which logs
        // this same text.
        EXPECT_EQ(log.countAt(QStringLiteral("未获取合约"), LogCapture::Error), 0);
    }
}

TEST(QdHistoryWeekTest, TheFormingWeekBarIsKept)
{
    auto scale = QdTimeScale::Create();
    for (int day = 1; day <= 5; ++day) {
        const QDate date(2024, 1, day);
        scale->addSegment({QuoteDisplay::QdExchangeTime::dateTime(date, QTime(9, 0)),
                           QuoteDisplay::QdExchangeTime::dateTime(date, QTime(15, 0)), 20240100 + day});
    }
    QdHistoryLoader::Request r;
    r.instrumentId = kId;
    r.period = 10080;
    r.kind = 1;
    // One bar is enough, which matters because the source would give the same bar for any further
    // position.
    r.count = 1;
    r.needEnd = QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, 5), QTime(15, 0));
    r.timeScale = scale;
    QdHistoryLoader::State state;
    const QdHistoryLoader::Result result = QdHistoryLoader::run(FormingWeekSource(), r, state);
    ASSERT_EQ(result.bars.size(), 1u);
    EXPECT_EQ(result.bars[0].startTime, QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, 1), QTime(9, 0)));
    // The end comes from the last segment of the scale, 5 January 15:00, since the bar brings
    // none.
    EXPECT_EQ(result.bars[0].endTime, QuoteDisplay::QdExchangeTime::dateTime(QDate(2024, 1, 5), QTime(15, 0)));
    EXPECT_DOUBLE_EQ(result.bars[0].volume, 1200);
}

} // namespace
