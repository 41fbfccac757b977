#pragma once

#include "form/market/QuoteDisplay/QdDayLoader.h"
#include "form/market/QuoteDisplay/QdHistoryLoader.h"
#include "model/InstrumentModel.h"

#include <functional>
#include <memory>

class QdChartDataSource;

// Everything a chart window shows of an instrument when it opens, read in
// two pool tasks side by side: the trading sessions and then the newest
// K-line history (whose bars the sessions place), and the quote snapshot
// and the time-share. The window applies the whole at once, so the new
// chart is drawn once and with its history rather than in steps a server
// answer apart, and the same reads read ahead the instruments the window's
// page keys go to next. Pool threads; the window's deliver function hands
// the result to the GUI thread.
class QdChartLoad
{
public:
    struct Result
    {
        InstrumentModel instrument;
        int period = 0;
        QdDayLoader::Day day;
        QdHistoryLoader::Result history;
        // When the reads began, on the monotonic clock: a cached result's
        // age.
        qint64 startedMsecs = 0;
    };
    using Deliver = std::function<void(const std::shared_ptr<const Result> &)>;

    // Starts the reads of the newest `bars` K-line bars of the period and
    // the rest; deliver runs once, on a pool thread, after both tasks. A
    // cancelled state ends the history early (the result is then not
    // complete).
    static void start(std::shared_ptr<const QdChartDataSource> source, const InstrumentModel &instrument,
                      int period, int bars, std::shared_ptr<QdHistoryLoader::State> state, Deliver deliver);
    // The monotonic clock the ages are counted on.
    static qint64 nowMsecs();

    // The two tasks' reads, each blocking on the servers.
    static void readBars(const QdChartDataSource &source, int bars, QdHistoryLoader::State &state, Result &result);
    static void readQuotes(const QdChartDataSource &source, Result &result);
};
