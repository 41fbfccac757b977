#pragma once

#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "model/KLineModel.h"
#include "quotedisplay/QdBarType.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QdChartDataSource;

namespace QuoteDisplay {
class QdTimeScale;
}

// Reads K-line history backwards in batches of at most 200 bars until a
// need-data request is met. It never touches the window: it works on copies
// (the request, the instrument, a private copy of the time scale) and returns
// the bars, in the order they are to be written, with the forming bar of the
// first reply that had one; the GUI thread applies them. Runs on a pool
// thread; the shared state is written by the GUI thread while it runs.
class QdHistoryLoader
{
public:
    struct State
    {
        std::atomic<bool> cancelled{false};
        // Begin of a range request, epoch milliseconds; a request that
        // arrives while the task runs may move it.
        std::atomic<qint64> needBeginMsecs{0};
    };

    struct Request
    {
        QString instrumentId;
        bool outer = false;
        int period = 5;
        int kind = 0;
        int count = 0;
        QDateTime needEnd;
        // Whether the K-line list held bars when the task started.
        bool haveBars = false;
        // A copy: the window's own time scale is the GUI thread's.
        std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale;
    };

    struct Result
    {
        std::vector<QuoteDisplay::QdBarType> bars;
        bool hasPartial = false;
        // Number of bars of `bars` written before the forming bar.
        size_t partialAfter = 0;
        QdBarMerger::PartialBar partial;
        // False when the task was cancelled: nothing is to be applied.
        bool complete = false;
        // Batch sizes asked for, in order.
        std::vector<int> batchSizes;
    };

    // Bars a batch asks for at most.
    static constexpr int batchSize = 200;

    // The position of a minute in minute batches (yyyyMMddhhmm).
    static qint64 minutePosition(const QDateTime &time);

    static Result run(const QdChartDataSource &source, const Request &request, State &state);

private:
    // The bar a history record stands for; false when its start or its end
    // lies outside the trading sessions (the record is skipped).
    static bool barOf(const KLineModel &record, QuoteDisplay::QdTimeScale &timeScale, int period,
                      QuoteDisplay::QdBarType &bar);
    // Adds the bars of a batch's records that lie inside the sessions, and
    // moves the earliest time and the next batch's position back with them.
    static void takeRecords(const QList<KLineModel> &records, QuoteDisplay::QdTimeScale &timeScale, int period,
                            Result &result, QDateTime &earliest, qint64 &position);
};
