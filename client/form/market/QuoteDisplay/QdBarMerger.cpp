#include "form/market/QuoteDisplay/QdBarMerger.h"

#include "message/market/HttpCommUtil.h"
#include "model/InstrumentQuoteModel.h"
#include "model/sinalKlineData.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdTimeScale.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

using QuoteDisplay::QdBarList;
using QuoteDisplay::QdBarType;
using QuoteDisplay::QdTimeScale;

QDateTime QdBarMerger::wholeMinute(const QDateTime &time)
{
    const int64_t msecs = QuoteDisplay::QdExchangeTime::toMsecs(time);
    return QuoteDisplay::QdExchangeTime::fromMsecs(msecs - ((msecs % 60000) + 60000) % 60000);
}

QdBarMerger::QdBarMerger(std::shared_ptr<QdTimeScale> timeScale,
                         std::shared_ptr<QdBarList> kLineBars,
                         std::shared_ptr<QdBarList> trendBars)
    : timeScale(std::move(timeScale)), kLineBars(std::move(kLineBars)),
      trendBars(std::move(trendBars))
{
}

int QdBarMerger::kLineType() const
{
    return period;
}

void QdBarMerger::setKLineType(int minutes)
{
    period = minutes;
}

const QMap<QDateTime, MinuteVolume> &QdBarMerger::minuteVolumes() const
{
    return volumes;
}

void QdBarMerger::clear()
{
    volumes.clear();
}

QDateTime QdBarMerger::nextBarEnd(QdTimeScale &timeScale, const QDateTime &time, int period)
{
    if (period == 10080)
        return time.addDays(7);
    if (period == 1440)
        return time.addDays(1);
    return timeScale.addTradingSecs(time, period * 60);
}

QDateTime QdBarMerger::compactDateTime(int date, int hhmm)
{
    const QString text = QStringLiteral("%1").arg(hhmm, 4, 10, QLatin1Char('0'));
    const QTime time(text.left(2).toInt(), text.mid(2, 2).toInt(), 0);
    return QuoteDisplay::QdExchangeTime::dateTime(HttpCommUtil::parseCompactDate(QString::number(date)), time);
}

QDateTime QdBarMerger::quoteTime(const InstrumentQuoteModel &quote)
{
    const QString text = QStringLiteral("%1").arg(quote.updateTime, 6, 10, QLatin1Char('0'));
    const QTime time(text.left(2).toInt(), text.mid(2, 2).toInt(), text.mid(4, 2).toInt());
    return QuoteDisplay::QdExchangeTime::dateTime(HttpCommUtil::parseCompactDate(quote.date), time);
}

double QdBarMerger::nextAverage(double turnover, double previousTurnover, double previousAverage,
                                double addedVolume)
{
    const double previousVolume =
        previousAverage > 0 ? previousTurnover / previousAverage : 0.0;
    const double volume = previousVolume + addedVolume;
    if (!(volume > 0) || !std::isfinite(volume))
        return previousAverage;
    return turnover / volume;
}

QDateTime QdBarMerger::pushStart(const sinalKlineData &bar)
{
    return QuoteDisplay::QdExchangeTime::dateTime(QDate(bar.year, bar.month, bar.day),
                                                  QTime(bar.hour, bar.minute, 0));
}

bool QdBarMerger::stepTo(QdBarList &bars, int step, const QDateTime &time, bool inclusive,
                         const char *fillerText, QdBarType &newBar)
{
    if (bars.getCount() == 0)
        return false;
    QdBarType last = bars.getLastBar();
    for (;;) {
        const QDateTime next = nextBarEnd(*timeScale, last.endTime, step);
        if (next == last.endTime || !timeScale->contains(next))
            return false;
        QdBarType bar = last;
        bar.startTime = last.endTime;
        bar.endTime = next;
        if (inclusive ? time <= next : time < next) {
            newBar = bar;
            return true;
        }
        bar.open = bar.high = bar.low = bar.close = last.close;
        bar.volume = 0;
        bars.UpdateBar(bar);
        qDebug().noquote() << fillerText << bar.startTime.toString() << "-"
                           << bar.endTime.toString();
        last = bar;
    }
}

void QdBarMerger::takePushedPrices(const sinalKlineData &k, QdBarType &bar)
{
    bar.open = k.open;
    bar.high = k.high;
    bar.low = k.low;
    bar.close = k.close;
    bar.volume = k.volume;
    bar.openInterest = std::max(k.oi, 0);
}

int QdBarMerger::mergeKLine(const QString &shownId, const sinalKlineData &k)
{
    if (k.instrumentID != shownId || shownId.isEmpty())
        return NothingChanged;
    const QDateTime start = pushStart(k);
    const QDateTime end = wholeMinute(compactDateTime(k.endDate, k.endTime));
    if (start == end)
        return NothingChanged;
    if (k.close < k.low || k.close > k.high || k.close < 0)
        qDebug() << "行情异常";

    int changed = NothingChanged;
    MinuteVolume &entry = volumes[start];
    if (entry.minute.isNull()) {
        QdBarType bar;
        if (kLineBars->getCount() > 0 && start >= kLineBars->getLastBar().endTime) {
            if (stepTo(*kLineBars, period, end, true, "新增K线2：", bar)) {
                takePushedPrices(k, bar);
                bar.turnover = 0;
                bar.average = k.close;
                kLineBars->UpdateBar(bar);
                changed |= KLineChanged;
            } else {
                changed |= OutsideSessions;
            }
        }
        if (trendBars->getCount() > 0 && start >= trendBars->getLastBar().endTime) {
            const QdBarType last = trendBars->getLastBar();
            if (stepTo(*trendBars, 1, end, true, "新增分时图2：", bar)) {
                takePushedPrices(k, bar);
                bar.turnover = last.turnover + k.volume * double(k.open);
                bar.average = nextAverage(bar.turnover, last.turnover, last.average, k.volume);
                trendBars->UpdateBar(bar);
                changed |= TrendChanged;
            } else {
                changed |= OutsideSessions;
            }
        }
        return changed;
    }

    const int delta = k.volume - entry.volume;
    if (QdBarType *found = trendBars->getBar(start)) {
        QdBarType bar = *found;
        const double price = k.settlement > 0 ? k.settlement : k.close;
        bar.volume += delta;
        bar.open = price;
        bar.close = k.close;
        bar.high = std::max(k.high, float(bar.high));
        bar.low = std::min(k.low, float(bar.low));
        bar.openInterest = k.oi;
        const double turnover = bar.turnover + delta * price;
        bar.average = nextAverage(turnover, bar.turnover, bar.average, delta);
        bar.turnover = turnover;
        trendBars->UpdateBar(bar);
        changed |= TrendChanged;
    }
    if (QdBarType *found = kLineBars->getBar(start)) {
        QdBarType bar = *found;
        bar.volume += delta;
        bar.high = std::max(k.high, float(bar.high));
        bar.low = std::min(k.low, float(bar.low));
        if (end == bar.endTime) {
            bar.openInterest = k.oi;
            bar.close = k.close;
        }
        if (start == bar.startTime)
            bar.open = k.open;
        kLineBars->UpdateBar(bar);
        changed |= KLineChanged;
    }
    volumes.remove(start);
    return changed;
}

int QdBarMerger::mergeQuote(const QString &shownId, const InstrumentQuoteModel &quote,
                            const InstrumentQuoteModel &previous)
{
    if (quote.instrumentID.isEmpty() || quote.instrumentID != shownId)
        return NothingChanged;
    const QDateTime time = quoteTime(quote);
    const QDateTime minute = wholeMinute(time);
    // An absent count (below 0) on either side says nothing about the traded volume.
    const int delta = previous.instrumentID == quote.instrumentID && quote.volume >= 0 &&
                              previous.volume >= 0
                          ? quote.volume - previous.volume
                          : 0;
    MinuteVolume &entry = volumes[minute];
    if (entry.minute.isNull())
        entry = MinuteVolume{minute, delta};
    else
        entry.volume += delta;

    const double price = quote.lastPrice;
    int changed = NothingChanged;
    const auto merge = [&](QdBarList &bars, int step, bool trend, const char *fillerText) {
        if (bars.getCount() == 0)
            return false;
        QdBarType last = bars.getLastBar();
        if (last.startTime <= time && time < last.endTime) {
            bool dirty = false;
            if (last.close != price) {
                last.close = price;
                dirty = true;
            }
            if (price > last.high) {
                last.high = price;
                dirty = true;
            }
            if (price < last.low && price > 0) {
                last.low = price;
                dirty = true;
            }
            if (delta != 0) {
                if (trend && last.average > 0) {
                    const double turnover = last.turnover + delta * last.open;
                    last.average = nextAverage(turnover, last.turnover, last.average, delta);
                    last.turnover = turnover;
                }
                last.volume += delta;
                dirty = true;
            }
            if (quote.openInterest >= 0 && last.openInterest != quote.openInterest) {
                last.openInterest = quote.openInterest;
                dirty = true;
            }
            if (dirty)
                bars.UpdateBar(last);
            return dirty;
        }
        if (time < last.endTime)
            return false;
        QdBarType bar;
        if (!timeScale->contains(time) || !stepTo(bars, step, time, true, fillerText, bar)) {
            changed |= OutsideSessions;
            return false;
        }
        bar.open = bar.high = bar.low = bar.close = price;
        bar.volume = 0;
        bar.openInterest = std::max(quote.openInterest, 0);
        if (!trend) {
            bar.average = price;
            bar.turnover = 0;
        }
        bars.UpdateBar(bar);
        return true;
    };
    if (merge(*kLineBars, period, false, "新增K线2："))
        changed |= KLineChanged;
    if (merge(*trendBars, 1, true, "新增分时线2："))
        changed |= TrendChanged;
    return changed;
}

bool QdBarMerger::applyPartialBar(const PartialBar &partial)
{
    MinuteVolume &entry = volumes[partial.start];
    if (entry.minute.isNull())
        entry = MinuteVolume{partial.start, partial.volume};
    else
        entry.volume += partial.volume;
    if (QdBarType *found = kLineBars->getBar(partial.start)) {
        QdBarType bar = *found;
        bar.volume += partial.volume;
        bar.high = std::max(bar.high, partial.high);
        bar.low = std::min(bar.low, partial.low);
        bar.openInterest = partial.openInterest;
        bar.close = partial.close;
        kLineBars->UpdateBar(bar);
        return true;
    }
    const QDateTime end = nextBarEnd(*timeScale, partial.start, period);
    if (!timeScale->contains(end))
        return false;
    QdBarType bar;
    bar.startTime = partial.start;
    bar.endTime = end;
    bar.open = partial.open;
    bar.high = partial.high;
    bar.low = partial.low;
    bar.close = partial.close;
    bar.volume = partial.volume;
    bar.openInterest = partial.openInterest;
    kLineBars->UpdateBar(bar);
    return true;
}
