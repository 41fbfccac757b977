#pragma once

#include "form/market/QuoteDisplay/QdChartLoad.h"
#include "form/market/QuoteDisplay/QdHistoryLoader.h"
#include "form/market/QuoteDisplay/QdHistoryRequests.h"
#include "model/InstrumentModel.h"
#include "quotedisplay/QdNeedDataArgs.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QdChartDataSource;
class QdChartPrefetch;

namespace QuoteDisplay {
class QdBarList;
class QdTimeScale;
}

// What the chart window reads: the chart of the instrument on show
// (QdChartLoad), the charts the page keys go to next, read ahead
// (QdChartPrefetch) again every refreshMs, and the K-line chart's requests
// for more history (QdHistoryRequests). A read's answer is dropped when the
// window has moved on: the load by its generation number, the history task
// by its cancel flag; after the window is gone, by the channel it detaches.
// GUI thread; the reads run on the global pool and come back through the
// window's hand-over (QdThreadHandoff), whose receiver the window is.
class QdChartLoads
{
public:
    using LoadResult = std::shared_ptr<const QdChartLoad::Result>;

    // What the loads hand back and ask of the window.
    struct Host
    {
        // A load of the instrument on show, to be put on the charts.
        std::function<void(const QdChartLoad::Result &loaded)> loaded;
        // A history task ended (QdHistoryRequests::Done).
        QdHistoryRequests::Done history;
        // Reads ahead what the page keys go to next, when the window shows.
        std::function<void()> readAhead;
        // How many K-line bars the K-line chart shows at its width.
        std::function<int()> visibleBars;
    };

    QdChartLoads(std::shared_ptr<QdChartDataSource> source, QObject *receiver,
                 std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale,
                 std::shared_ptr<QuoteDisplay::QdBarList> kLineBars, Host host);
    ~QdChartLoads();

    // The instrument and period on show, for the history requests; an empty
    // id shows none.
    void show(const InstrumentModel &instrument, int period);
    void need(const QuoteDisplay::QdNeedDataArgs &request);
    // Reads the chart of the instrument on show; the answer of a read
    // before it is dropped.
    void load(const InstrumentModel &instrument, int period);
    // The running history task and load end unapplied.
    void cancel();
    // No instrument is on show: nothing read so far is applied or kept.
    void release();
    // The chart of the instrument on show is still being read.
    bool running() const;
    // A fresh read ahead of the instrument in the period; null when there
    // is none.
    LoadResult readAheadOf(const QString &instrumentId, int period) const;
    // Reads ahead the instruments, and forgets the others.
    void readAhead(const QList<InstrumentModel> &instruments, int period);
    // The window goes: answers still coming are dropped.
    void detach();

private:
    // What the pool tasks post their answers through; detach empties it
    // under the lock, after which answers are dropped.
    struct Channel
    {
        std::mutex lock;
        QObject *owner = nullptr;
    };
    using LoadDone = std::function<void(const LoadResult &result)>;

    // Runs work on the GUI thread while the window lives.
    QdHistoryRequests::Post poster() const;
    // The K-line bars a load reads: a screen of them and more.
    int barsToRead() const;
    // Reads the chart of an instrument on the pool; done runs on the GUI
    // thread while the window lives.
    void startLoad(const InstrumentModel &shown, int period, std::shared_ptr<QdHistoryLoader::State> state,
                   LoadDone done);
    void onLoaded(const LoadResult &result, quint64 generation);

    std::shared_ptr<QdChartDataSource> source;
    Host host;
    std::shared_ptr<Channel> channel = std::make_shared<Channel>();
    std::unique_ptr<QdHistoryRequests> history;
    // The state of the load of the instrument on show.
    std::shared_ptr<QdHistoryLoader::State> loadState;
    std::unique_ptr<QdChartPrefetch> prefetch;
    quint64 dayGeneration = 0;
    // The load of the instrument on show has not come yet.
    bool loadPending = false;
    QTimer readAheadTimer;
};
