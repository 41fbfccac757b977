/*
 * Splits the reading of a chart into two pool tasks that share one Join. Each task reads into its
 * own copy of the result without a lock, then moves its half into the shared result through
 * finish. Whichever task ends last hands the whole to deliver, so the order in which they end does
 * not matter.
 */
#include "form/market/QuoteDisplay/QdChartLoad.h"

#include "form/market/QuoteDisplay/QdThreadHandoff.h"
#include "quotedisplay/QdTimeScale.h"

#include <QElapsedTimer>

#include <mutex>
#include <stdexcept>

namespace {

// The two tasks fill their halves of one result; the last one delivers it.
struct Join
{
    std::mutex lock;
    QdChartLoad::Result result;
    // Must equal the number of tasks start launches: with more the result is never delivered, with
    // fewer it goes out half filled.
    int running = 2;
    QdChartLoad::Deliver deliver;
};

void finish(const std::shared_ptr<Join> &join, const std::function<void(QdChartLoad::Result &)> &fill)
{
    std::shared_ptr<const QdChartLoad::Result> whole;
    {
        std::lock_guard<std::mutex> locker(join->lock);
        fill(join->result);
        // The first task takes running from 2 to 1 and leaves whole null; the second reaches 0 and
        // moves the result out, after which nobody touches the shared one.
        if (--join->running == 0)
            whole = std::make_shared<const QdChartLoad::Result>(std::move(join->result));
    }
    // Called after the lock is released, so a slow deliver does not run with the mutex held.
    if (whole)
        join->deliver(whole);
}

} // namespace

qint64 QdChartLoad::nowMsecs()
{
    // A timer just started reports its own start on the reference clock, so values taken on
    // different threads can be subtracted.
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

void QdChartLoad::start(std::shared_ptr<const QdChartDataSource> source, const InstrumentModel &instrument,
                        int period, int bars, std::shared_ptr<QdHistoryLoader::State> state, Deliver deliver)
{
    auto join = std::make_shared<Join>();
    join->result.instrument = instrument;
    join->result.period = period;
    join->result.startedMsecs = nowMsecs();
    join->deliver = std::move(deliver);
    // Copied before either task is started, as from then on join->result may only be touched under
    // the lock.
    const Result started = join->result;
    QdThreadHandoff::startOnPool([join, source, state, started, bars] {
        Result part = started;
        readBars(*source, bars, *state, part);
        finish(join, [&part](Result &result) {
            result.day.segments = std::move(part.day.segments);
            result.history = std::move(part.history);
        });
    });
    QdThreadHandoff::startOnPool([join, source, started] {
        Result part = started;
        readQuotes(*source, part);
        // The fields filled here and in the other task do not overlap, so neither half overwrites
        // the other.
        finish(join, [&part](Result &result) {
            result.day.hasQuote = part.day.hasQuote;
            result.day.quote = part.day.quote;
            result.day.timeshare = std::move(part.day.timeshare);
        });
    });
}

void QdChartLoad::readBars(const QdChartDataSource &source, int bars, QdHistoryLoader::State &state, Result &result)
{
    result.day.segments = QdDayLoader::readSegments(source, result.instrument, result.period);
    // Without sessions there is no end time to ask history before, so the history keeps its
    // default value.
    if (result.day.segments.empty())
        return;
    // Sessions the scale refuses are the window's to report, when it adds
    // them to its own scale; the history then waits for the chart to ask.
    const std::shared_ptr<QuoteDisplay::QdTimeScale> scale = QuoteDisplay::QdTimeScale::Create();
    try {
        scale->addSegments(result.day.segments);
    } catch (const std::invalid_argument &) {
        return;
    }
    QdHistoryLoader::Request request;
    request.instrumentId = result.instrument.instrumentID;
    request.outer = result.instrument.outer;
    request.period = result.period;
    request.kind = 1;
    request.count = bars;
    // The bars before the end of the sessions: the newest there are.
    request.needEnd = scale->getEndTime();
    // This scale belongs to the load alone; the task never touches the chart's own scale on the
    // GUI thread.
    request.timeScale = scale;
    result.history = QdHistoryLoader::run(source, request, state);
}

void QdChartLoad::readQuotes(const QdChartDataSource &source, Result &result)
{
    result.day.hasQuote = QdDayLoader::readQuote(source, result.instrument, result.day.quote);
    result.day.timeshare = QdDayLoader::readTimeshare(source, result.instrument);
}
