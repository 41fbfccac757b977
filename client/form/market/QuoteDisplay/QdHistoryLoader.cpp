/*
 * Pages K-line history backwards from the requested end and turns the records into bars. run asks
 * the source for a batch at a position; takeRecords converts the records through barOf and moves
 * the position back for the next round. The position is a packed minute for periods up to 120 and
 * a millisecond time or a record's ts above that. The shared State is read again in every round,
 * so cancelling or moving the begin takes effect during a run.
 */
#include "form/market/QuoteDisplay/QdHistoryLoader.h"

#include "form/market/QuoteDisplay/QdBarGrid.h"
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "quotedisplay/QdTimeScale.h"

#include <QDebug>

#include <easylogging++.h>

#include <algorithm>
#include <limits>

using QuoteDisplay::QdBarType;

// Packs the time into decimal digits, so numeric order is time order: 2024-03-05 09:31 gives
// 202403050931. Seconds are dropped.
qint64 QdHistoryLoader::minutePosition(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return qint64(d.year()) * 100000000 + d.month() * 1000000 + d.day() * 10000 + t.hour() * 100 +
           t.minute();
}

bool QdHistoryLoader::barOf(const KLineModel &record, QuoteDisplay::QdTimeScale &timeScale, int period,
                            QdBarType &bar)
{
    const QDateTime start = QdBarMerger::compactDateTime(record.startDate, record.startTime);
    if (!timeScale.contains(start))
        return false;
    // Without fin the record's own end is not used; the end comes from the grid bar that holds the
    // start.
    const QDateTime end = record.fin ? QdBarMerger::compactDateTime(record.endDate, record.endTime)
                                     : QdBarGrid::barAt(timeScale, start, period).end;
    if (!timeScale.contains(end))
        return false;
    bar.startTime = start;
    bar.endTime = end;
    bar.open = record.open;
    bar.high = record.high;
    bar.low = record.low;
    bar.close = record.close;
    bar.volume = record.volume;
    bar.openInterest = record.oi;
    return true;
}

void QdHistoryLoader::takeRecords(const QList<KLineModel> &records, QuoteDisplay::QdTimeScale &timeScale, int period,
                                  Result &result, QDateTime &earliest, qint64 &position)
{
    for (const KLineModel &record : records) {
        QdBarType bar;
        if (!barOf(record, timeScale, period, bar))
            continue;
        result.bars.push_back(bar);
        earliest = std::min(earliest, bar.startTime);
        // The next batch reaches back from the earliest bar taken, in
        // whatever order the answer lists them: from the last one of an
        // answer oldest first, it would fetch the same bars again.
        if (period > 120) {
            // earliest was just lowered, so equality means this record is the earliest so far. A
            // ts of 0 leaves the position alone.
            if (record.ts > 0 && bar.startTime == earliest)
                position = record.ts;
        } else {
            position = minutePosition(earliest);
        }
    }
}

QdHistoryLoader::Result QdHistoryLoader::run(const QdChartDataSource &source, const Request &request,
                                             State &state)
{
    Result result;
    const int period = request.period;
    if (period > 120 && period != 1440 && period != 10080)
        return result;
    QuoteDisplay::QdTimeScale &timeScale = *request.timeScale;
    qint64 position = period > 120 ? (request.haveBars ? request.needEnd.toMSecsSinceEpoch() : -1)
                                   : minutePosition(request.needEnd);
    QDateTime earliest = request.needEnd;
    // A count below 1 still asks for one bar. Range requests end by time, not by this number.
    int remaining = request.kind == 1 ? std::max(request.count, 1) : std::numeric_limits<int>::max();
    qint64 previousPosition = std::numeric_limits<qint64>::min();
    bool anyRecord = false;

    const auto wanted = [&] {
        if (request.kind == 1)
            return remaining > 0;
        return state.needBeginMsecs.load() < earliest.toMSecsSinceEpoch();
    };
    while (wanted()) {
        if (state.cancelled)
            return result;
        // A count of 450 asks for 200, 200 and then 50 when the batches come back full.
        const int size = request.kind == 1 ? std::max(std::min(remaining, batchSize), 1) : batchSize;
        qDebug().noquote() << QStringLiteral("获取此时间前%1条：").arg(size) << position;
        // The position stays put when a batch moved nothing back, for example because every record
        // was skipped; asking again would loop on the same batch.
        if (position == previousPosition)
            break;
        previousPosition = position;
        result.batchSizes.push_back(size);
        const QdChartDataSource::KLineBatch batch =
            source.kLines(request.instrumentId, request.outer, period, position, size);
        if (batch.result != 0) {
            LOG(ERROR) << QStringLiteral("获取K线数据失败，code:%1 msg:%2").arg(batch.result).arg(batch.message);
            break;
        }
        if (!batch.hasEntry) {
            LOG(ERROR) << QStringLiteral("未获取合约：%1 的K线数据").arg(request.instrumentId);
            break;
        }
        qDebug().noquote() << QStringLiteral("查询的数据条数：") << batch.bars.size();
        if (state.cancelled)
            return result;
        if (batch.bars.isEmpty()) {
            // An empty batch after others brought bars is the start of the
            // instrument's history, not a failure.
            if (!anyRecord)
                LOG(ERROR) << QStringLiteral("未获取合约：%1 的K线数据").arg(request.instrumentId);
            break;
        }
        anyRecord = true;
        // Counts records received, including those takeRecords skips, so fewer bars than requested
        // can result.
        remaining -= batch.bars.size();
        takeRecords(batch.bars, timeScale, period, result, earliest, position);
        if (!result.hasPartial && batch.partial.startDate > 0) {
            const KLineModel &p = batch.partial;
            result.hasPartial = true;
            // Taken after takeRecords, so this batch's own bars count as written before the
            // forming bar.
            result.partialAfter = result.bars.size();
            result.partial = QdBarMerger::PartialBar{
                QdBarMerger::compactDateTime(p.startDate, p.startTime), p.open, p.high, p.low,
                p.close, p.volume, p.oi};
        }
    }
    qDebug().noquote() << QStringLiteral("bar里面最早的时间：") << earliest;
    // Errors and empty batches break out to here, so bars from earlier batches are still
    // delivered.
    result.complete = true;
    return result;
}
