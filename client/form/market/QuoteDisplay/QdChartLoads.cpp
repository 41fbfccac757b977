/*
 * Starts the window's reads and decides which answers still count. A read goes from startLoad to
 * the pool, and its answer returns through poster, which checks under the channel's lock that a
 * receiver is left. Answers for the shown chart then pass the generation check in onLoaded, while
 * those read ahead go to the prefetch store. The window has to call detach before it is destroyed,
 * since the channel holds its plain pointer.
 */
#include "form/market/QuoteDisplay/QdChartLoads.h"

#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdChartPrefetch.h"
#include "form/market/QuoteDisplay/QdThreadHandoff.h"

#include <algorithm>

QdChartLoads::QdChartLoads(std::shared_ptr<QdChartDataSource> dataSource, QObject *receiver,
                           std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale,
                           std::shared_ptr<QuoteDisplay::QdBarList> kLineBars, Host window)
    : source(std::move(dataSource))
    , host(std::move(window))
{
    channel->owner = receiver;
    // Built after host is set, because it takes host.history from the member; the window parameter
    // has been moved from by then.
    history = std::make_unique<QdHistoryRequests>(source, std::move(timeScale), std::move(kLineBars), poster(),
                                                  host.history);
    prefetch = std::make_unique<QdChartPrefetch>([this](const InstrumentModel &ahead, int period) {
        // Each read-ahead gets a state of its own that is not kept, so cancel ends the shown
        // chart's load but not these.
        startLoad(ahead, period, std::make_shared<QdHistoryLoader::State>(),
                  [this](const LoadResult &result) { prefetch->store(result); });
    });
    QObject::connect(&readAheadTimer, &QTimer::timeout, [this] { host.readAhead(); });
    readAheadTimer.start(int(QdChartPrefetch::refreshMs));
}

// Defined here, where QdChartPrefetch is a complete type, as unique_ptr needs that to delete it.
QdChartLoads::~QdChartLoads() = default;

void QdChartLoads::show(const InstrumentModel &instrument, int period)
{
    history->show(instrument, period);
}

void QdChartLoads::need(const QuoteDisplay::QdNeedDataArgs &request)
{
    history->need(request);
}

void QdChartLoads::cancel()
{
    history->cancel();
    if (loadState)
        loadState->cancelled = true;
}

void QdChartLoads::release()
{
    cancel();
    prefetch->clear();
    // Makes the number held by a load still on its way stale, so onLoaded drops its answer.
    ++dayGeneration;
    loadPending = false;
}

bool QdChartLoads::running() const
{
    return history->running() || loadPending;
}

QdChartLoads::LoadResult QdChartLoads::readAheadOf(const QString &instrumentId, int period) const
{
    return prefetch->find(instrumentId, period);
}

void QdChartLoads::readAhead(const QList<InstrumentModel> &instruments, int period)
{
    prefetch->want(instruments, period);
}

void QdChartLoads::detach()
{
    std::lock_guard<std::mutex> locker(channel->lock);
    channel->owner = nullptr;
}

void QdChartLoads::load(const InstrumentModel &instrument, int period)
{
    // The replies of a load that the window has moved past are dropped.
    const quint64 generation = ++dayGeneration;
    loadPending = true;
    loadState = std::make_shared<QdHistoryLoader::State>();
    startLoad(instrument, period, loadState,
              [this, generation](const LoadResult &result) { onLoaded(result, generation); });
}

int QdChartLoads::barsToRead() const
{
    // What the K-line chart shows at its width, and the bars the indicators'
    // recursions warm up on before them.
    return std::max(QdHistoryLoader::batchSize, host.visibleBars() + 52);
}

QdHistoryRequests::Post QdChartLoads::poster() const
{
    // Captures the channel by value and not this, so a pool task can still call it after this
    // object is gone.
    return [answers = channel](std::function<void()> work) {
        // Held across the post as well as the test, so detach cannot clear the owner between the
        // two.
        std::lock_guard<std::mutex> locker(answers->lock);
        if (QObject *owner = answers->owner)
            QdThreadHandoff::post(owner, std::move(work));
    };
}

void QdChartLoads::startLoad(const InstrumentModel &shown, int period, std::shared_ptr<QdHistoryLoader::State> state,
                             LoadDone done)
{
    // barsToRead runs here on the calling thread, so the pool tasks get a plain number and never
    // ask the window.
    QdChartLoad::start(source, shown, period, barsToRead(), std::move(state),
                       [post = poster(), done](const LoadResult &result) {
                           post([done, result] { done(result); });
                       });
}

void QdChartLoads::onLoaded(const LoadResult &result, quint64 generation)
{
    // If load ran twice and took numbers 4 and 5, the answer carrying 4 stops here and loadPending
    // stays true for 5.
    if (generation != dayGeneration)
        return;
    loadPending = false;
    host.loaded(*result);
    // Comes after the shown chart is applied, so its own load is finished before the neighbours
    // are asked for.
    host.readAhead();
}
