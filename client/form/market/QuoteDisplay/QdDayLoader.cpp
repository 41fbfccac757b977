#include "form/market/QuoteDisplay/QdDayLoader.h"

#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdTimeScale.h"

#include <easylogging++.h>

using QuoteDisplay::QdBarList;
using QuoteDisplay::QdBarType;
using QuoteDisplay::QdTimeScale;

QdDayLoader::Day QdDayLoader::load(const QdChartDataSource &source, const InstrumentModel &instrument, int kLineType)
{
    Day day;
    const QString &id = instrument.instrumentID;
    const bool outer = instrument.outer;
    int tradingDay = -1;
    for (int request = 0; request < (kLineType < 121 ? 1 : 2); ++request) {
        const QdChartDataSource::SegmentReply reply = source.segments(id, outer, tradingDay);
        if (reply.result != 0) {
            LOG(INFO) << QStringLiteral("合约：%1 获取K线填充时间轴数据时出错：%2")
                             .arg(instrument.instrumentName, reply.message);
            continue;
        }
        if (!reply.segments.empty())
            tradingDay = reply.segments.front().tradingDay;
        day.segments.insert(day.segments.end(), reply.segments.begin(), reply.segments.end());
    }

    QdChartDataSource::SnapshotReply snapshot = source.snapshot(id, outer, false);
    if (snapshot.result != 0)
        LOG(ERROR) << QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:%1").arg(snapshot.result);
    if (!snapshot.usable) {
        snapshot = source.snapshot(id, outer, true);
        if (!snapshot.usable)
            LOG(ERROR) << QStringLiteral("获取行情backup快照操作失败");
    }
    day.hasQuote = snapshot.usable;
    day.quote = snapshot.quote;

    if (!day.segments.empty()) {
        const QdChartDataSource::TimeshareReply timeshare = source.timeshare(id, outer);
        if (timeshare.result != 0 || !timeshare.hasEntry)
            LOG(ERROR) << QStringLiteral("未获取合约：%1 的K线数据").arg(instrument.instrumentName);
        else
            day.timeshare = timeshare.items;
    }
    return day;
}

void QdDayLoader::fillTimeshare(const QList<TimeshareItem> &items, QdTimeScale &timeScale, QdBarList &trendBars)
{
    for (const TimeshareItem &item : items) {
        const QDateTime start = QdBarMerger::compactDateTime(item.date, item.time);
        if (!timeScale.contains(start))
            continue;
        const QDateTime end = timeScale.addTradingSecs(start, 60);
        if (!timeScale.contains(end))
            continue;
        QdBarType bar;
        bar.startTime = start;
        bar.endTime = end;
        bar.open = bar.high = bar.low = bar.close = item.lastPrice;
        bar.volume = item.volume;
        bar.openInterest = item.oi;
        trendBars.UpdateBar(bar);
    }
    addDayAverages(timeScale, trendBars);
}

void QdDayLoader::addDayAverages(QdTimeScale &timeScale, QdBarList &trendBars)
{
    qint64 volumeSum = 0;
    double amount = 0.0;
    QDateTime dayMarker;
    for (QdBarType &bar : trendBars) {
        if (!timeScale.isSameTradingDay(dayMarker, bar.endTime)) {
            volumeSum = 0;
            amount = 0.0;
            dayMarker = bar.endTime;
        }
        amount += bar.volume * bar.open;
        volumeSum += qint64(bar.volume);
        bar.average = volumeSum > 0 ? amount / volumeSum : bar.close;
        bar.turnover = amount;
    }
}
