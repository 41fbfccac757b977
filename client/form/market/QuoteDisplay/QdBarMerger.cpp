/*
 * Keeps a K-line list and a one-minute trend list up to date from quotes, minute pushes and
 * partial bars. Quotes carry a day's cumulative volume, so a bar's volume is that count minus a
 * base held for the last bar of each list. The volumes map remembers what was counted for each
 * minute, so that a push adds the difference and not its whole volume. When a push rewrites the
 * last bar, rebase moves the base so that later quotes go on from it. The bar lists must hold
 * history first: quotes and new pushes leave an empty list alone.
 */
#include "form/market/QuoteDisplay/QdBarMerger.h"

#include "form/market/QuoteDisplay/QdBarGrid.h"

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
    // The double remainder rounds down before the epoch too: for -1 the term is 59999 and the
    // result -60000, where a plain remainder would give 0, the later minute.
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
    // Takes effect with the next merge; the bars and volumes gathered so far stay as they are.
    period = minutes;
}

const QMap<QDateTime, MinuteVolume> &QdBarMerger::minuteVolumes() const
{
    return volumes;
}

void QdBarMerger::clear()
{
    volumes.clear();
    kLineCount = LiveCount();
    trendCount = LiveCount();
    // -1 means that no quote count is known yet, which rebase tests for. The bar lists and the
    // period are not touched here.
    lastCumulative = -1;
    newest = Seen();
    dayOfQuote = QuoteDay();
}

QDateTime QdBarMerger::compactDateTime(int date, int hhmm)
{
    // Padding to four digits keeps the hour and minute apart: 905 becomes "0905" and so 9:05.
    // quoteTime does the same with six digits, where 90503 becomes 09:05:03.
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
    // The volume so far is not stored but worked back from turnover and average. A turnover of
    // 1000 at 10 means 100 traded; with 50 added and a turnover of 1600 the average is 1600 / 150
    // = 10.67. Without a positive, finite volume the old average stays.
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

namespace {

constexpr int kWeekPeriod = 10080;

} // namespace

void QdBarMerger::takePushedPrices(const sinalKlineData &k, QdBarType &bar)
{
    // Times, turnover and average are left to the caller, since the two lists treat them
    // differently.
    bar.open = k.open;
    bar.high = k.high;
    bar.low = k.low;
    bar.close = k.close;
    bar.volume = k.volume;
    bar.openInterest = std::max(k.oi, 0);
}

// Splits a quote's cumulative count into the count before it (opening) and what it adds (traded),
// measured against the newest quote seen. After a count of 1000, one of 1010 on the same day gives
// opening 1000 and traded 10. A quote of an earlier day, or of the same day with a lower count, is
// marked late. When either trading day is unknown (0), the counts alone decide.
QdBarMerger::QuoteVolume QdBarMerger::quoteVolume(const InstrumentQuoteModel &quote, int tradingDay,
                                                  const Seen &newest)
{
    QuoteVolume volume;
    // An absent count (below 0) says nothing about the traded volume.
    if (quote.volume < 0)
        return volume;
    const bool knownDays = newest.tradingDay != 0 && tradingDay != 0;
    if (newest.instrumentID == quote.instrumentID && newest.volume >= 0 && knownDays &&
        tradingDay < newest.tradingDay) {
        volume.late = true;
        return volume;
    }
    volume.cumulative = quote.volume;
    volume.opening = quote.volume;
    // With nothing to measure against, opening stays equal to the count, so a bar opened by this
    // quote starts at volume 0.
    if (newest.instrumentID != quote.instrumentID || newest.volume < 0)
        return volume;
    if (knownDays && tradingDay > newest.tradingDay) {
        // The day's count starts again: all of it is the new day's.
        volume.opening = 0;
        volume.traded = quote.volume;
    } else if (quote.volume >= newest.volume) {
        volume.opening = newest.volume;
        volume.traded = int(quote.volume - newest.volume);
    } else {
        // Its prices count, its volume does not.
        volume.late = true;
        volume.cumulative = -1;
        volume.opening = -1;
    }
    return volume;
}

int QdBarMerger::sessionDay(const QDateTime &time) const
{
    // Outside the sessions the scale guesses the calendar day, which is not
    // the trading day of a night session (nor of a demo's live session):
    // a quote merged before the sessions came would otherwise look a day
    // ahead of every quote after it, and none of their volume would count.
    if (!time.isValid() || timeScale->getSegmentCount() == 0 || time < timeScale->getStartTime()
        || time > timeScale->getEndTime())
        return 0;
    return timeScale->getTradingDay(time);
}

int QdBarMerger::tradingDayOf(const InstrumentQuoteModel &quote, const QDateTime &time)
{
    // Quotes come one after the other: the previous one is mostly the
    // quote merged last. New sessions may give its time a day.
    const int segments = timeScale->getSegmentCount();
    // The answer is kept for the last clock time, date and number of sessions; the session count
    // is part of the key because a time that had no day may get one when sessions are added.
    if (quote.updateTime != dayOfQuote.updateTime || quote.date != dayOfQuote.date
        || segments != dayOfQuote.segments) {
        // Callers may pass an invalid time, and the quote's own time is then worked out, but just
        // when the kept answer does not fit.
        const QDateTime at = time.isValid() ? time : quoteTime(quote);
        dayOfQuote = QuoteDay{quote.date, quote.updateTime, sessionDay(at), segments};
    }
    return dayOfQuote.tradingDay;
}

int QdBarMerger::barDay(LiveCount &count, const QDateTime &start)
{
    // The day of the last bar is looked up again just when that bar's start has changed.
    if (count.dayOf != start) {
        count.dayOf = start;
        count.day = timeScale->getTradingDay(start);
    }
    return count.day;
}

// Tells whether a time belongs to the last bar, even past its stored end. The list must not be
// empty.
bool QdBarMerger::lastBarHolds(const QdBarList &bars, LiveCount &count, int step, const QDateTime &time,
                               int tradingDay)
{
    const QdBarType &last = bars.getLastBar();
    if (time < last.startTime)
        return false;
    const int lastDay = barDay(count, last.startTime);
    if (step == kWeekPeriod)
        return QdBarGrid::weekOf(tradingDay) == QdBarGrid::weekOf(lastDay);
    if (tradingDay != lastDay)
        return false;
    if (time < last.endTime)
        return true;
    // At or past the stored end the period's grid decides. A closing tick at 15:00 still belongs
    // to the bar 14:59-15:00, because barAt gives a session's end to the bar that ends there. A
    // bar that history cut short also keeps the rest of its period this way.
    const QdBarGrid::Span span = QdBarGrid::barAt(*timeScale, time, step);
    return span.isValid() && span.start <= last.startTime;
}

// Prepares the bar that follows the last one and stores flat bars for the minutes between. With
// one-minute bars, a last end of 10:05 and a quote at 10:07:20, it stores 10:05-10:06 and
// 10:06-10:07 and returns 10:07-10:08. The new bar is not stored: the caller must set its prices
// and volume and call UpdateBar. On false newBar must not be used.
bool QdBarMerger::openBar(QdBarList &bars, int step, const QDateTime &time, const char *fillerText,
                          QdBarType &newBar)
{
    const QdBarGrid::Span span = QdBarGrid::barAt(*timeScale, time, step);
    QdBarType last = bars.getLastBar();
    if (!span.isValid() || time < last.endTime)
        return false;
    // A last bar that ends with a session would otherwise give the next one a start inside the
    // break.
    QDateTime next = QdBarGrid::sessionTime(*timeScale, last.endTime);
    // Fillers stand for minutes of the same trading day without trades; a
    // day never fills in the one before it.
    const bool sameDay = step != kWeekPeriod && timeScale->contains(next) &&
                         timeScale->getTradingDay(next) == span.tradingDay;
    while (sameDay && next < span.start) {
        const QdBarGrid::Span filler = QdBarGrid::barAt(*timeScale, next, step);
        // A filler that does not move forward would keep this loop running for ever.
        if (!filler.isValid() || filler.end <= next)
            break;
        QdBarType bar = last;
        bar.startTime = next;
        bar.endTime = filler.end;
        bar.open = bar.high = bar.low = bar.close = last.close;
        bar.volume = 0;
        bars.UpdateBar(bar);
        qDebug().noquote() << fillerText << bar.startTime.toString() << "-" << bar.endTime.toString();
        last = bar;
        next = QdBarGrid::sessionTime(*timeScale, filler.end);
    }
    // The copy hands on turnover and average, which the trend line continues through the day.
    newBar = last;
    // A last bar that ended inside the period's bar (history cut to other
    // boundaries) leaves the new one the rest of it.
    newBar.startTime = sameDay && next > span.start ? next : span.start;
    newBar.endTime = span.end;
    return newBar.startTime < newBar.endTime;
}

void QdBarMerger::countVolume(LiveCount &count, QdBarType &bar, const QuoteVolume &volume)
{
    if (volume.cumulative < 0)
        return;
    if (count.barStart != bar.startTime) {
        // The first quote to meet a bar that history wrote: the bar holds
        // what was traded up to the quote before this one.
        count.barStart = bar.startTime;
        // With a history volume of 30, an opening of 1000 and a count of 1010, the base is 1000 -
        // 30 = 970 and the volume becomes 1010 - 970 = 40. The base then stays for this bar, so a
        // repeated count adds nothing.
        count.base = std::max<qint64>(0, volume.opening - qint64(bar.volume));
    }
    bar.volume = double(std::max<qint64>(0, volume.cumulative - count.base));
}

// Makes the quote count agree with a last bar that a push has just written. With 1010 counted and
// a bar volume of 45 the base is 965, so a quote at 1012 gives 47. Without a count the start is
// cleared, and countVolume finds the base at the next quote.
void QdBarMerger::rebase(LiveCount &count, const QdBarType &bar) const
{
    if (lastCumulative < 0) {
        count.barStart = QDateTime();
        return;
    }
    count.barStart = bar.startTime;
    count.base = lastCumulative - qint64(bar.volume);
}

// Merges one quote into one list, either into its last bar or as a new bar after it, and returns
// the change flag of that list. Bars before the last are never altered by quotes.
int QdBarMerger::mergeQuoteInto(QdBarList &bars, LiveCount &count, int step, bool trend, const QDateTime &time,
                                int tradingDay, const InstrumentQuoteModel &quote, const QuoteVolume &volume)
{
    if (bars.getCount() == 0)
        return NothingChanged;
    const double price = quote.lastPrice;
    const int changed = trend ? TrendChanged : KLineChanged;
    if (lastBarHolds(bars, count, step, time, tradingDay)) {
        QdBarType last = bars.getLastBar();
        bool dirty = false;
        // Notes whether a field really changed, so that a quote which repeats the bar's values
        // reports nothing.
        const auto set = [&dirty](double &field, double value) {
            if (field != value) {
                field = value;
                dirty = true;
            }
        };
        set(last.close, price);
        if (price > last.high)
            set(last.high, price);
        if (price < last.low && price > 0)
            set(last.low, price);
        const double before = last.volume;
        countVolume(count, last, volume);
        const double added = last.volume - before;
        if (added != 0) {
            dirty = true;
            if (trend && last.average > 0) {
                // The turnover is not taken from the quote: the added volume is valued at the
                // bar's open. It must be worked out before last.turnover is replaced, as
                // nextAverage needs both.
                const double turnover = last.turnover + added * last.open;
                last.average = nextAverage(turnover, last.turnover, last.average, added);
                last.turnover = turnover;
            }
        }
        if (quote.openInterest >= 0)
            set(last.openInterest, quote.openInterest);
        // The bar reaches to its period's end (a day or week bar over a
        // session added after history was read).
        if (time >= last.endTime) {
            const QDateTime end = QdBarGrid::barAt(*timeScale, time, step).end;
            if (end > last.endTime) {
                last.endTime = end;
                dirty = true;
            }
        }
        if (!dirty)
            return NothingChanged;
        bars.UpdateBar(last);
        return changed;
    }
    // A time before the last bar's end that the bar does not hold belongs to the past, and no bar
    // is opened for it.
    if (time < bars.getLastBar().endTime)
        return NothingChanged;
    const QdBarType last = bars.getLastBar();
    QdBarType bar;
    if (!timeScale->contains(time) ||
        !openBar(bars, step, time, trend ? "新增分时线2：" : "新增K线2：", bar))
        return OutsideSessions;
    bar.open = bar.high = bar.low = bar.close = price;
    bar.openInterest = std::max(quote.openInterest, 0);
    bar.volume = 0;
    // Starting the base at the count before this quote puts the quote's own trades into the new
    // bar: opening 1000 and count 1010 give volume 10. On a new trading day opening is 0, so the
    // bar gets the whole count.
    count = LiveCount{bar.startTime, volume.opening >= 0 ? volume.opening : volume.cumulative, QDateTime(), 0};
    countVolume(count, bar, volume);
    if (!trend) {
        bar.average = price;
        bar.turnover = 0;
    } else {
        if (timeScale->getTradingDay(bar.startTime) != timeScale->getTradingDay(last.startTime)) {
            // The day's average starts again with the day.
            bar.turnover = 0;
            bar.average = price;
        }
        // For the trend line bar still holds the turnover and average copied from the bar before,
        // so the average runs on over the day; K-line bars start theirs again.
        const double turnover = bar.turnover + bar.volume * price;
        bar.average = nextAverage(turnover, bar.turnover, bar.average, bar.volume);
        bar.turnover = turnover;
    }
    bars.UpdateBar(bar);
    return changed;
}

int QdBarMerger::mergeQuote(const QString &shownId, const InstrumentQuoteModel &quote,
                            const InstrumentQuoteModel &previous)
{
    if (quote.instrumentID.isEmpty() || quote.instrumentID != shownId)
        return NothingChanged;
    const QDateTime time = quoteTime(quote);
    const QDateTime minute = wholeMinute(time);
    // After a change of instrument the caller's previous quote becomes the mark, so the first
    // quote merged already has a count to be measured against.
    if (newest.instrumentID != quote.instrumentID && previous.instrumentID == quote.instrumentID)
        newest = Seen{previous.instrumentID, tradingDayOf(previous, QDateTime()), previous.volume};
    const int tradingDay = tradingDayOf(quote, time);
    // Must come before newest is replaced below, or the quote would be measured against itself and
    // add nothing.
    const QuoteVolume volume = quoteVolume(quote, tradingDay, newest);
    if (!volume.late) {
        if (quote.volume >= 0)
            newest = Seen{quote.instrumentID, tradingDay, quote.volume};
        MinuteVolume &entry = volumes[minute];
        if (entry.minute.isNull())
            entry = MinuteVolume{minute, volume.traded};
        else
            entry.volume += volume.traded;
    }

    // A plain | runs both merges and joins their flags; || would skip the trend list once the
    // K-line list had changed.
    const int changed = mergeQuoteInto(*kLineBars, kLineCount, period, false, time, tradingDay, quote, volume) |
                        mergeQuoteInto(*trendBars, trendCount, 1, true, time, tradingDay, quote, volume);
    if (volume.cumulative >= 0)
        lastCumulative = volume.cumulative;
    return changed;
}

// Takes a push whose minute no quote has counted. Each list either extends its last bar, opens a
// new one through openBar or stays as it is; a push after the last bar that fits no session
// reports OutsideSessions.
int QdBarMerger::mergeNewPush(const sinalKlineData &k, const QDateTime &start)
{
    int changed = NothingChanged;
    const auto merge = [&](QdBarList &bars, LiveCount &count, int step, bool trend, const char *fillerText) {
        if (bars.getCount() == 0)
            return;
        const QdBarType last = bars.getLastBar();
        QdBarType bar;
        if (lastBarHolds(bars, count, step, start, sessionDay(start))) {
            // The push's minute lies in the period's bar the last bar began
            // and no quote counted it: it adds to that bar.
            if (start < last.endTime)
                return;
            // A five-minute bar that history cut at 10:03 takes the push starting at 10:03: the
            // volume is added and the end moves to 10:05.
            bar = last;
            bar.volume += k.volume;
            bar.high = std::max(k.high, float(bar.high));
            bar.low = std::min(k.low, float(bar.low));
            bar.close = k.close;
            bar.openInterest = std::max(k.oi, 0);
            bar.endTime = QdBarGrid::barAt(*timeScale, start, step).end;
        } else if (start >= last.endTime && openBar(bars, step, start, fillerText, bar)) {
            const QDateTime opened = bar.startTime;
            takePushedPrices(k, bar);
            if (!trend) {
                bar.turnover = 0;
                bar.average = k.close;
            } else {
                // The day's average starts again with the day.
                const bool newDay = timeScale->getTradingDay(opened) != timeScale->getTradingDay(last.startTime);
                const double previousTurnover = newDay ? 0.0 : last.turnover;
                const double previousAverage = newDay ? double(k.close) : last.average;
                // On a new day a push of 20 at an open of 100 gives turnover 2000 and average 2000
                // / 20 = 100. With volume 0 nextAverage keeps the close instead.
                bar.turnover = previousTurnover + k.volume * double(k.open);
                bar.average = nextAverage(bar.turnover, previousTurnover, previousAverage, k.volume);
            }
        } else {
            if (start >= last.endTime)
                changed |= OutsideSessions;
            return;
        }
        bars.UpdateBar(bar);
        // The next quote's cumulative count already includes this push, so the base must move or
        // the volume would be counted twice.
        rebase(count, bar);
        changed |= trend ? TrendChanged : KLineChanged;
    };
    merge(*kLineBars, kLineCount, period, false, "新增K线2：");
    merge(*trendBars, trendCount, 1, true, "新增分时图2：");
    return changed;
}

// Corrects the bars of a pushed minute that was already counted, or hands an uncounted minute to
// mergeNewPush. Pushes of another instrument, or with the same start and end minute, are ignored.
int QdBarMerger::mergeKLine(const QString &shownId, const sinalKlineData &k)
{
    if (k.instrumentID != shownId || shownId.isEmpty())
        return NothingChanged;
    const QDateTime start = pushStart(k);
    const QDateTime end = wholeMinute(compactDateTime(k.endDate, k.endTime));
    if (start == end)
        return NothingChanged;
    // Odd prices are logged and the push is still merged.
    if (k.close < k.low || k.close > k.high || k.close < 0)
        qDebug() << "行情异常";

    // operator[] adds an empty entry for an unseen minute. Its null minute marks that nothing was
    // counted, and it stays null after mergeNewPush.
    MinuteVolume &entry = volumes[start];
    if (entry.minute.isNull())
        return mergeNewPush(k, start);

    // The push's volume replaces what quotes counted for its minute; the
    // entry keeps the pushed volume, so that quotes and pushes later in the
    // same minute add only what is new.
    const int delta = k.volume - entry.volume;
    entry.volume = k.volume;
    int changed = NothingChanged;
    if (QdBarType *found = trendBars->getBar(start)) {
        QdBarType bar = *found;
        // Quotes count on the last bar, so that is the one whose base must follow a new volume.
        // The test compares places in the list and is made before UpdateBar alters it.
        const bool live = found == &(*trendBars)[trendBars->getCount() - 1];
        // One price serves as the trend bar's open and as the value of the added volume: the
        // settlement when positive, else the close.
        const double price = k.settlement > 0 ? k.settlement : k.close;
        const double before = bar.volume;
        bar.volume = std::max(0.0, bar.volume + delta);
        bar.open = price;
        bar.close = k.close;
        bar.high = std::max(k.high, float(bar.high));
        bar.low = std::min(k.low, float(bar.low));
        bar.openInterest = k.oi;
        const double added = bar.volume - before;
        const double turnover = bar.turnover + added * price;
        bar.average = nextAverage(turnover, bar.turnover, bar.average, added);
        bar.turnover = turnover;
        trendBars->UpdateBar(bar);
        if (live)
            rebase(trendCount, bar);
        changed |= TrendChanged;
    }
    if (QdBarType *found = kLineBars->getBar(start)) {
        QdBarType bar = *found;
        const bool live = found == &(*kLineBars)[kLineBars->getCount() - 1];
        bar.volume = std::max(0.0, bar.volume + delta);
        bar.high = std::max(k.high, float(bar.high));
        bar.low = std::min(k.low, float(bar.low));
        // A longer bar takes close and open interest from the push that ends it: for 10:00-10:05
        // that is the minute from 10:04, while the one from 10:01 just widens high and low. The
        // open likewise comes from the first minute.
        if (end == bar.endTime) {
            bar.openInterest = k.oi;
            bar.close = k.close;
        }
        if (start == bar.startTime)
            bar.open = k.open;
        kLineBars->UpdateBar(bar);
        if (live)
            rebase(kLineCount, bar);
        changed |= KLineChanged;
    }
    return changed;
}

// Adds a partial bar to the K-line list; the trend list is not touched. False means that no bar
// exists at its start and the sessions give none either.
bool QdBarMerger::applyPartialBar(const PartialBar &partial)
{
    // Counting the volume here lets a later push of the same minute add the rest: 8 counted and 15
    // pushed give a delta of 7.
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
    const QdBarGrid::Span span = QdBarGrid::barAt(*timeScale, partial.start, period);
    if (!span.isValid())
        return false;
    QdBarType bar;
    // The new bar begins where the partial data does, which may be inside the period, and runs to
    // the period's end.
    bar.startTime = partial.start;
    bar.endTime = span.end;
    bar.open = partial.open;
    bar.high = partial.high;
    bar.low = partial.low;
    bar.close = partial.close;
    bar.volume = partial.volume;
    bar.openInterest = partial.openInterest;
    kLineBars->UpdateBar(bar);
    return true;
}
