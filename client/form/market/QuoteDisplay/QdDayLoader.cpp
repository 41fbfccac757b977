/*
 * Reads an instrument's sessions, quote snapshot and time-share from the data source handed in,
 * and turns the time-share points into one-minute bars. The readers keep no state between calls: a
 * failure goes to the log and comes back as a shorter or empty list, or as false. The points pass
 * through fillTimeshare into the bar list, and addDayAverages then runs over that list once it is
 * filled.
 */
#include "form/market/QuoteDisplay/QdDayLoader.h"

#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdTimeScale.h"

#include <easylogging++.h>

using QuoteDisplay::QdBarList;
using QuoteDisplay::QdBarType;
using QuoteDisplay::QdTimeScale;
using QuoteDisplay::QdTimeSegment;

std::vector<QdTimeSegment> QdDayLoader::readSegments(const QdChartDataSource &source,
                                                      const InstrumentModel &instrument, int kLineType)
{
    // -1 goes out with the first request, before a trading day is known. If that request fails or
    // brings no sessions, a second one goes out with -1 again.
    std::vector<QdTimeSegment> segments;
    int tradingDay = -1;
    // A period of 120 makes one request, 121 makes two.
    for (int request = 0; request < (kLineType < 121 ? 1 : 2); ++request) {
        const QdChartDataSource::SegmentReply reply = source.segments(instrument.instrumentID, instrument.outer,
                                                                      tradingDay);
        if (reply.result != 0) {
            LOG(INFO) << QStringLiteral("合约：%1 获取K线填充时间轴数据时出错：%2")
                             .arg(instrument.instrumentName, reply.message);
            // A failed request does not end the loop, so the result may hold the sessions of just
            // one answer, or none.
            continue;
        }
        if (!reply.segments.empty())
            tradingDay = reply.segments.front().tradingDay;
        // The second answer goes behind the first; nothing is sorted here.
        segments.insert(segments.end(), reply.segments.begin(), reply.segments.end());
    }
    return segments;
}

bool QdDayLoader::readQuote(const QdChartDataSource &source, const InstrumentModel &instrument,
                            InstrumentQuoteModel &quote)
{
    QdChartDataSource::SnapshotReply snapshot = source.snapshot(instrument.instrumentID, instrument.outer, false);
    // An error code is only logged here. Whether the backup is asked depends on the usable flag
    // alone.
    if (snapshot.result != 0)
        LOG(ERROR) << QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:%1").arg(snapshot.result);
    if (!snapshot.usable) {
        snapshot = source.snapshot(instrument.instrumentID, instrument.outer, true);
        if (snapshot.result != 0) {
            LOG(ERROR) << QStringLiteral("获取行情backup快照操作失败");
            return false;
        }
        // The server answered that it holds no snapshot of the instrument
        // (an element not valid): a fact of the market, not a failure of
        // ours. The read-ahead asks again every 15 s.
        if (!snapshot.usable) {
            LOG(INFO) << QStringLiteral("行情服务器没有合约%1的快照").arg(instrument.instrumentID);
            return false;
        }
    }
    // The caller's quote is written only on success; after false it still holds what it held
    // before.
    quote = snapshot.quote;
    return true;
}

QList<TimeshareItem> QdDayLoader::readTimeshare(const QdChartDataSource &source, const InstrumentModel &instrument)
{
    const QdChartDataSource::TimeshareReply timeshare = source.timeshare(instrument.instrumentID, instrument.outer);
    // An error and an answer without an entry both give an empty list, so the caller cannot tell
    // them apart.
    if (timeshare.result != 0 || !timeshare.hasEntry) {
        LOG(ERROR) << QStringLiteral("未获取合约：%1 的K线数据").arg(instrument.instrumentName);
        return {};
    }
    return timeshare.items;
}

void QdDayLoader::fillTimeshare(const QList<TimeshareItem> &items, QdTimeScale &timeScale, QdBarList &trendBars)
{
    for (const TimeshareItem &item : items) {
        const QDateTime start = QdBarMerger::compactDateTime(item.date, item.time);
        // Both ends of the minute must lie in the sessions; a point that fails either test adds no
        // bar.
        if (!timeScale.contains(start))
            continue;
        const QDateTime end = timeScale.addTradingSecs(start, 60);
        if (!timeScale.contains(end))
            continue;
        QdBarType bar;
        bar.startTime = start;
        bar.endTime = end;
        // A point carries a single price, so the bar is flat: open, high, low and close are equal.
        bar.open = bar.high = bar.low = bar.close = item.lastPrice;
        bar.volume = item.volume;
        bar.openInterest = item.oi;
        trendBars.UpdateBar(bar);
    }
    // The averages need the bars in place first, and they are worked out anew for the whole list,
    // not just for the bars added above.
    addDayAverages(timeScale, trendBars);
}

void QdDayLoader::addDayAverages(QdTimeScale &timeScale, QdBarList &trendBars)
{
    qint64 volumeSum = 0;
    double amount = 0.0;
    QDateTime dayMarker;
    for (QdBarType &bar : trendBars) {
        // The end of a bar decides its trading day, and the first bar of another day starts both
        // sums from zero.
        if (!timeScale.isSameTradingDay(dayMarker, bar.endTime)) {
            volumeSum = 0;
            amount = 0.0;
            dayMarker = bar.endTime;
        }
        // Two bars of a day with open 10, volume 2 and open 13, volume 4 bring the amount to 20,
        // then 72, and the average to 10, then 72 / 6 = 12.
        amount += bar.volume * bar.open;
        volumeSum += qint64(bar.volume);
        // While the day has no volume yet, the close stands in and the division by zero is
        // avoided.
        bar.average = volumeSum > 0 ? amount / volumeSum : bar.close;
        // This is the day's running amount, not the bar's own: 72 for the second bar above, not
        // 52.
        bar.turnover = amount;
    }
}
