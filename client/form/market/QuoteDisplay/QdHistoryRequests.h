#pragma once

#include "form/market/QuoteDisplay/QdHistoryLoader.h"
#include "model/InstrumentModel.h"
#include "quotedisplay/QdNeedDataArgs.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QdChartDataSource;

namespace QuoteDisplay {
class QdBarList;
class QdTimeScale;
}

// The K-line chart's requests for more history (its need-data callback):
// at most one history task on the pool at a time. A request while a task
// of the chart on show runs only moves its begin; one that comes while a
// cancelled task is still ending is asked again once it has ended. A task
// of an instrument or period no longer shown ends unapplied. GUI thread;
// the tasks run on the pool and come back through post.
class QdHistoryRequests
{
public:
    // Runs work on the GUI thread while the window lives (or never).
    using Post = std::function<void(std::function<void()> work)>;
    // A task ended; current when its bars are the shown chart's.
    using Done = std::function<void(const QdHistoryLoader::Result &result, bool current)>;

    QdHistoryRequests(std::shared_ptr<const QdChartDataSource> source, std::shared_ptr<QuoteDisplay::QdTimeScale> scale,
                      std::shared_ptr<QuoteDisplay::QdBarList> bars, Post post, Done done);

    // The instrument and period on show; an empty id shows none.
    void show(const InstrumentModel &instrument, int period);
    void need(const QuoteDisplay::QdNeedDataArgs &request);
    // The running task ends at its next test, unapplied.
    void cancel();
    bool running() const;

private:
    struct Deferred
    {
        QString instrumentId;
        int period = 0;
        QuoteDisplay::QdNeedDataArgs request;
    };

    void start(const QuoteDisplay::QdNeedDataArgs &request);
    void finished(const QdHistoryLoader::Result &result, const std::shared_ptr<QdHistoryLoader::State> &state,
                  const QString &instrumentId, int period);

    std::shared_ptr<const QdChartDataSource> source;
    std::shared_ptr<QuoteDisplay::QdTimeScale> scale;
    std::shared_ptr<QuoteDisplay::QdBarList> bars;
    Post post;
    Done done;
    InstrumentModel instrument;
    int period = 5;
    QDateTime needBegin;
    QDateTime needEnd;
    bool taskRunning = false;
    std::shared_ptr<QdHistoryLoader::State> state;
    std::optional<Deferred> deferred;
};
