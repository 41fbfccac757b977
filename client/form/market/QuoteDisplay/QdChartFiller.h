#pragma once

#include "form/market/QuoteDisplay/QdChartLoad.h"
#include "form/market/QuoteDisplay/QdHistoryLoader.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "quotedisplay/QdTimeSegment.h"

#include <functional>
#include <memory>

class QdBarMerger;
class QdChartLiveFeed;
class QdChartPages;

namespace QuoteDisplay {
class QdBarList;
class QdTimeScale;
}

// Puts what the chart window read on its two charts: a load's sessions,
// snapshot, time-share and newest K-line history in one go (the lists are
// built anew, so the chart is drawn once, with its history), a history
// task's bars page by page, the pane parameters of the instrument and
// period, and the views (the time-share chart on the whole trading day of
// its last bar, the K-line chart on the days the period wants). GUI thread
// only.
class QdChartFiller
{
public:
    // The instrument on show, its period and its price decimals.
    struct Shown
    {
        InstrumentModel instrument;
        int period = 5;
        int decimals = 0;
    };

    // What the filler asks of the window.
    struct Host
    {
        std::function<Shown()> shown;
        // The charts took new pane parameters: they get their drawings.
        std::function<void()> reloadDrawings;
        // A load's snapshot, on the quote panel.
        std::function<void(const InstrumentQuoteModel &quote)> showQuote;
    };

    QdChartFiller(std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale,
                  std::shared_ptr<QuoteDisplay::QdBarList> kLineBars,
                  std::shared_ptr<QuoteDisplay::QdBarList> trendBars, QdBarMerger &merger, QdChartPages &pages,
                  QdChartLiveFeed &live, Host host);

    // Empties the time scale, the bar lists and the merger's counts.
    void clear();
    // Clears charts that hold a load (a time scale with sessions); true
    // when it did.
    bool clearLoaded();
    // A load of the instrument on show, or the fresh one behind a
    // read-ahead shown before it.
    void apply(const QdChartLoad::Result &loaded);
    // A history task ended: its bars go in when they are the shown chart's.
    void addHistory(const QdHistoryLoader::Result &result, bool current);
    // The time-share chart shows the whole trading day of its last bar.
    QuoteDisplay::QdTimeSegment showTrendDay();

private:
    void applyHistory(const QdHistoryLoader::Result &result);
    void applyPaneParams(const Shown &shown);
    void applyViewRanges(int period);

    std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale;
    std::shared_ptr<QuoteDisplay::QdBarList> kLineBars;
    std::shared_ptr<QuoteDisplay::QdBarList> trendBars;
    QdBarMerger &merger;
    QdChartPages &pages;
    QdChartLiveFeed &live;
    Host host;
};
