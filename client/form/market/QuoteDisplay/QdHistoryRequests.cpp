/*
 * Turns the chart's need-data requests into history tasks, one at a time. need records the wanted
 * range and either starts a task, lets the running one absorb the request, or defers it behind a
 * cancelled one. start gives the pool thread copies to work on, and the result returns through
 * post to finished, which reports it and may start the deferred request. taskRunning and deferred
 * have no lock because they are touched only on the GUI thread.
 */
#include "form/market/QuoteDisplay/QdHistoryRequests.h"

#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "form/market/QuoteDisplay/QdThreadHandoff.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdTimeScaleClass.h"

#include <QDebug>

using QuoteDisplay::QdNeedDataArgs;

QdHistoryRequests::QdHistoryRequests(std::shared_ptr<const QdChartDataSource> source,
                                     std::shared_ptr<QuoteDisplay::QdTimeScale> scale,
                                     std::shared_ptr<QuoteDisplay::QdBarList> bars, Post post, Done done)
    : source(std::move(source)), scale(std::move(scale)), bars(std::move(bars)), post(std::move(post)),
      done(std::move(done))
{
}

void QdHistoryRequests::show(const InstrumentModel &shown, int shownPeriod)
{
    instrument = shown;
    period = shownPeriod;
}

bool QdHistoryRequests::running() const
{
    return taskRunning;
}

// Only raises the flag. taskRunning stays true until finished runs, so a request made in between
// is deferred.
void QdHistoryRequests::cancel()
{
    if (state)
        state->cancelled = true;
}

void QdHistoryRequests::need(const QdNeedDataArgs &request)
{
    if (request.kind == 1) {
        needEnd = QdBarMerger::wholeMinute(request.anchor);
        qDebug().noquote() << QStringLiteral("按条数请求K线数据：") << request.anchor << request.count
                           << instrument.instrumentID;
    } else {
        needBegin = QdBarMerger::wholeMinute(request.begin);
        needEnd = QdBarMerger::wholeMinute(request.end);
        // Nothing exists before the time scale's start, so an earlier begin is raised to it;
        // otherwise the loader would keep reading for a time it cannot reach.
        const QDateTime first = scale->getStartTime();
        if (first.isValid() && needBegin < first)
            needBegin = first;
        qDebug().noquote() << QStringLiteral("需要数据的时间段：") << needBegin << " - " << needEnd
                           << instrument.instrumentID;
        if (state && taskRunning)
            state->needBeginMsecs = needBegin.toMSecsSinceEpoch();
    }
    if (instrument.instrumentID.isEmpty())
        return;
    if (taskRunning) {
        // A running task of the chart on show absorbs the request (it reads
        // the new begin itself). A cancelled one ends without bars, and the
        // chart counts the range as asked for: the request is asked again
        // once that task has ended.
        if (state->cancelled)
            deferred = Deferred{instrument.instrumentID, period, request};
        return;
    }
    start(request);
}

void QdHistoryRequests::start(const QdNeedDataArgs &request)
{
    QdHistoryLoader::Request copy;
    copy.instrumentId = instrument.instrumentID;
    copy.outer = instrument.outer;
    copy.period = period;
    copy.kind = request.kind;
    copy.count = request.count;
    copy.needEnd = needEnd;
    copy.haveBars = bars->getCount() > 0;
    // The copy needs the concrete type; with any other scale no task starts.
    if (auto *sessions = dynamic_cast<QuoteDisplay::QdTimeScaleClass *>(scale.get()))
        copy.timeScale = std::make_shared<QuoteDisplay::QdTimeScaleClass>(*sessions);
    else
        return;
    state = std::make_shared<QdHistoryLoader::State>();
    state->needBeginMsecs = needBegin.toMSecsSinceEpoch();
    taskRunning = true;
    // The pool thread works on these local copies and merely passes this along; members are used
    // again only in the posted call.
    const std::shared_ptr<QdHistoryLoader::State> taskState = state;
    const std::shared_ptr<const QdChartDataSource> reads = source;
    const Post back = post;
    QdThreadHandoff::startOnPool([this, back, reads, copy, taskState] {
        const QdHistoryLoader::Result result = QdHistoryLoader::run(*reads, copy, *taskState);
        back([this, result, taskState, id = copy.instrumentId, taskPeriod = copy.period] {
            finished(result, taskState, id, taskPeriod);
        });
    });
}

void QdHistoryRequests::finished(const QdHistoryLoader::Result &result,
                                 const std::shared_ptr<QdHistoryLoader::State> &taskState, const QString &instrumentId,
                                 int taskPeriod)
{
    // Cleared before done, which may itself ask for data and start a task; the deferred request
    // then waits for that one.
    taskRunning = false;
    const bool current = instrumentId == instrument.instrumentID && taskPeriod == period;
    done(result, current && !taskState->cancelled);
    if (!deferred || taskRunning)
        return;
    const Deferred again = *deferred;
    deferred.reset();
    // A deferred request is dropped if the instrument or period has changed since.
    if (again.instrumentId == instrument.instrumentID && again.period == period)
        start(again.request);
}
