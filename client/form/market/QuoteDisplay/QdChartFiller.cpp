/*
 * Puts a finished load into the time scale and bar lists the charts share, then sets up and
 * redraws both charts. The order in apply() matters: old data goes first, then come sessions,
 * quote, time-share bars and history, and last the views, parameters and ranges. Bars are placed
 * only once the scale holds sessions. Further history goes through addHistory(), which adds to the
 * lists without clearing them.
 */
#include "form/market/QuoteDisplay/QdChartFiller.h"

#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "form/market/QuoteDisplay/QdChartLiveFeed.h"
#include "form/market/QuoteDisplay/QdChartPages.h"
#include "form/market/QuoteDisplay/QdDayLoader.h"
#include "form/market/QuoteDisplay/QdPaneParams.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "quotedisplay/QdTimeScale.h"

#include <easylogging++.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

using namespace QuoteDisplay;

namespace {

// The time-share chart centres on the previous settlement; without one it
// spans its own prices.
double trendBaseOf(const InstrumentQuoteModel &quote)
{
    const float settlement = quote.preSettlementPrice;
    if (settlement == InstrumentQuoteModel::absentPrice || settlement <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return settlement;
}

QdTimeSegment tradingDayOf(QdTimeScale &timeScale, const QDateTime &time)
{
    // The day comes as a yyyymmdd number and is split by division: 20240315 gives 2024, then
    // 202403 % 100 = 3, then 15.
    const int day = timeScale.getTradingDay(time);
    return timeScale.getSegment(QDate(day / 10000, day / 100 % 100, day % 100));
}

} // namespace

QdChartFiller::QdChartFiller(std::shared_ptr<QdTimeScale> scale, std::shared_ptr<QdBarList> kLine,
                             std::shared_ptr<QdBarList> trend, QdBarMerger &barMerger, QdChartPages &charts,
                             QdChartLiveFeed &feed, Host window)
    : timeScale(std::move(scale))
    , kLineBars(std::move(kLine))
    , trendBars(std::move(trend))
    , merger(barMerger)
    , pages(charts)
    , live(feed)
    , host(std::move(window))
{
}

void QdChartFiller::clear()
{
    // The merger goes with the lists because its ledger and counts refer to the start times of
    // bars just removed.
    timeScale->clear();
    kLineBars->Clear();
    trendBars->Clear();
    merger.clear();
}

bool QdChartFiller::clearLoaded()
{
    // The segment count stands for "something is loaded", as apply() fills the lists only when it
    // is above 0. The return value tells whether anything was dropped.
    if (timeScale->getSegmentCount() == 0)
        return false;
    clear();
    return true;
}

void QdChartFiller::apply(const QdChartLoad::Result &loaded)
{
    // Read once, so that the parameters and the view range below are set for the same instrument
    // and period.
    const Shown shown = host.shown();
    clearLoaded();
    const QdDayLoader::Day &data = loaded.day;
    if (!data.segments.empty()) {
        // Sessions the scale rejects do not end the load: the error is logged, the quote is still
        // shown, and the segment count below decides whether bars can be placed.
        try {
            timeScale->addSegments(data.segments);
        } catch (const std::invalid_argument &error) {
            LOG(ERROR) << QStringLiteral("合约：%1 获取K线填充时间轴数据时出错：%2")
                              .arg(shown.instrument.instrumentName, QString::fromUtf8(error.what()));
        }
    }
    if (data.hasQuote) {
        // The feed must have the quote before the base value is set, which is read back from
        // live.quote().
        live.setQuote(data.quote);
        host.showQuote(data.quote);
    }
    if (timeScale->getSegmentCount() == 0) {
        // Without sessions nothing can be placed on the charts, but they
        // name the instrument they stand for: never the one before.
        applyPaneParams(shown);
        pages.kLine()->updateData();
        pages.trend()->updateData();
        return;
    }

    pages.trend()->setBaseValue(trendBaseOf(live.quote()));
    QdDayLoader::fillTimeshare(data.timeshare, *timeScale, *trendBars);
    // The day's start is the clock time of the first time-share bar, so it can be set only after
    // the fill and only when the list has a bar.
    if (trendBars->getCount() > 0)
        timeScale->setDayStartTime(trendBars->getFirstBar().startTime.time());
    applyHistory(loaded.history);
    // The views are reset before applyViewRanges(), so the ranges chosen there are the ones that
    // stay.
    pages.kLine()->getWidget()->resetView();
    pages.trend()->getWidget()->resetView();
    applyPaneParams(shown);
    applyViewRanges(shown.period);
}

void QdChartFiller::applyPaneParams(const Shown &shown)
{
    // Only the graph type in use is carried over; the other parameters are built anew for the
    // period and instrument.
    QdGraphParam current;
    pages.kLine()->getGraphParam(0, current);
    pages.kLine()->setGraphParam(0, QdPaneParams::kLinePrice(current.type, shown.period, shown.instrument,
                                                             shown.decimals));
    host.reloadDrawings();
    pages.trend()->setGraphParam(0, QdPaneParams::trendPrice(shown.instrument, shown.decimals));
    host.reloadDrawings();
    pages.trend()->getWidget()->setCanMove(false);
}

QdTimeSegment QdChartFiller::showTrendDay()
{
    // Needs at least one time-share bar; applyViewRanges() checks that before calling. The last
    // bar picks the day, so the chart shows the latest one loaded.
    const QdTimeSegment day = tradingDayOf(*timeScale, trendBars->getLastBar().startTime);
    pages.trend()->setTimeRange(day.beginTime, day.endTime);
    pages.trend()->setViewRange(day.beginTime, day.endTime);
    pages.trend()->updateData();
    return day;
}

void QdChartFiller::applyViewRanges(int period)
{
    if (trendBars->getCount() > 0) {
        const QdTimeSegment day = showTrendDay();
        // Periods below 5 show just the time-share day. Longer ones reach back half the period's
        // number in days, at most 300: 5 gives 2 days, 60 gives 30, and 1440 would give 720 and is
        // cut to 300.
        if (period < 5)
            pages.kLine()->setViewRange(day.beginTime, day.endTime);
        else
            pages.kLine()->setViewRange(day.beginTime.addDays(-std::min(period / 2, 300)), day.endTime);
    }
    pages.kLine()->updateData();
}

void QdChartFiller::addHistory(const QdHistoryLoader::Result &result, bool current)
{
    // A result that is not current adds no bars, but the chart is still redrawn.
    if (current)
        applyHistory(result);
    pages.kLine()->updateData();
}

void QdChartFiller::applyHistory(const QdHistoryLoader::Result &result)
{
    // An incomplete read is dropped whole, so no part of it reaches the lists.
    if (!result.complete)
        return;
    // In pages, not bar by bar: the bars before the forming one, it, then
    // the rest, in the order the loader read them.
    const auto split = result.bars.begin() + std::ptrdiff_t(result.hasPartial ? result.partialAfter
                                                                                : result.bars.size());
    // With 100 bars and partialAfter 60, bars 0 to 59 go in here, then the forming bar, then 60 to
    // 99. partialAfter must not exceed the number of bars, or the iterator would leave the vector.
    kLineBars->UpdateBars(std::vector<QdBarType>(result.bars.begin(), split));
    // Goes through the merger and not straight into the list, because the forming bar's volume
    // must also enter the per-minute ledger. The remaining bars are added even when it is refused.
    if (result.hasPartial)
        merger.applyPartialBar(result.partial);
    // Without a forming bar split is the end, so this range is empty.
    kLineBars->UpdateBars(std::vector<QdBarType>(split, result.bars.end()));
}
