#pragma once

#include "form/market/QuoteDisplay/MinuteVolume.h"
#include "quotedisplay/QdBarType.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>

class InstrumentQuoteModel;
class sinalKlineData;

namespace QuoteDisplay {
class QdBarList;
class QdTimeScale;
}

// The live merge of pushed one-minute K-line bars and quotes into the chart
// window's K-line list (bars of kLineType minutes) and its one-minute
// time-share list, with the per-minute ledger that reconciles the volume
// counted from quotes with the volume a K-line push reports. Holds the same
// lists and time scale as the window's charts; GUI thread only.
//
// A live bar lies where QdBarGrid puts the period's bars, and its volume is
// the trading day's cumulative volume (the quotes') less that at the bar's
// start, never below 0; a new trading day counts from 0 again. A quote or a
// push only goes into the last bar when both lie on the same trading day.
// A quote older than the newest one seen (a lower cumulative volume, or an
// earlier trading day: a late packet, or a snapshot read after it) moves no
// volume and is not what the next quote counts from.
class QdBarMerger
{
public:
    // What a merge changed, so the caller redraws only those charts.
    // OutsideSessions: the push or quote lies past the last bar but no
    // trading session holds a bar for it, so the last bar stays as it is.
    enum Changed { NothingChanged = 0, KLineChanged = 1, TrendChanged = 2, OutsideSessions = 4 };

    // The bar still forming when history was read, as the history reply gives it.
    struct PartialBar
    {
        QDateTime start;
        double open = 0.0;
        double high = 0.0;
        double low = 0.0;
        double close = 0.0;
        int volume = 0;
        int openInterest = 0;
    };

    QdBarMerger(std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale,
                std::shared_ptr<QuoteDisplay::QdBarList> kLineBars,
                std::shared_ptr<QuoteDisplay::QdBarList> trendBars);

    int kLineType() const;
    void setKLineType(int minutes);

    // shownId is the instrument the window shows; pushes and quotes of any
    // other instrument are left out. Both return a mask of Changed.
    int mergeKLine(const QString &shownId, const sinalKlineData &bar);
    int mergeQuote(const QString &shownId, const InstrumentQuoteModel &quote,
                   const InstrumentQuoteModel &previous);
    // Applies the forming bar of a history reply (ledger and K-line list);
    // false when its bar would end outside the trading sessions.
    bool applyPartialBar(const PartialBar &partial);

    // Day yyyymmdd and time hhmm of a push or history record, exchange time.
    static QDateTime compactDateTime(int date, int hhmm);
    // The quote's date and its update time HHMMSS written without leading
    // zeros, exchange time.
    static QDateTime quoteTime(const InstrumentQuoteModel &quote);
    // Start of the minute a K-line push stands for, exchange time.
    static QDateTime pushStart(const sinalKlineData &bar);
    // The time truncated to its minute, exchange time.
    static QDateTime wholeMinute(const QDateTime &time);
    // Running average after adding volume at a price: keeps previous when the
    // volume it stands for is not positive, so a day's line never turns NaN.
    static double nextAverage(double turnover, double previousTurnover, double previousAverage,
                              double addedVolume);

    const QMap<QDateTime, MinuteVolume> &minuteVolumes() const;
    void clear();

private:
    // The cumulative volume at the start of the live (last) bar of a list,
    // which the bar's volume counts from; unknown until a quote meets the
    // bar. barStart tells whether the last bar is still the one counted.
    struct LiveCount
    {
        QDateTime barStart;
        qint64 base = 0;
        // The trading day of the bar that starts at dayOf.
        QDateTime dayOf;
        int day = 0;
    };

    // The trading day of the quote with this date and update time.
    struct QuoteDay
    {
        QString date;
        int updateTime = -1;
        int tradingDay = 0;
        // The sessions the day was read from.
        int segments = -1;
    };

    // The newest quote seen of the instrument: its trading day (0 when
    // unknown) and cumulative volume (-1 when absent).
    struct Seen
    {
        QString instrumentID;
        int tradingDay = 0;
        qint64 volume = -1;
    };

    // What a quote tells of the day's volume.
    struct QuoteVolume
    {
        // Older than the newest quote seen: counts for nothing.
        bool late = false;
        qint64 cumulative = -1;
        // The cumulative volume the quote's own trades are counted from:
        // the previous quote's, 0 on a new trading day, or the quote's own
        // when the previous one says nothing.
        qint64 opening = -1;
        // The quote's own traded volume, for the per-minute ledger.
        int traded = 0;
    };

    static QuoteVolume quoteVolume(const InstrumentQuoteModel &quote, int tradingDay, const Seen &newest);
    // The trading day the sessions give the time; 0 when they do not
    // reach it.
    int sessionDay(const QDateTime &time) const;
    // 0 for a quote without a usable time or outside the sessions; time,
    // when valid, is the quote's own, already read.
    int tradingDayOf(const InstrumentQuoteModel &quote, const QDateTime &time);
    int barDay(LiveCount &count, const QDateTime &start);
    // Whether the list's last bar takes the time of the trading day: same
    // trading day, and the time inside the bar or inside the period's bar
    // the last bar begins.
    bool lastBarHolds(const QuoteDisplay::QdBarList &bars, LiveCount &count, int step, const QDateTime &time,
                      int tradingDay);
    // Opens the bar of the period that holds time after the last bar,
    // writing fillers at the last close over the bars of that trading day
    // in between; returns the new bar (prices of the last bar) to be filled
    // in and written, or false when time lies outside the sessions or not
    // after the last bar.
    bool openBar(QuoteDisplay::QdBarList &bars, int step, const QDateTime &time, const char *fillerText,
                 QuoteDisplay::QdBarType &newBar);
    // The live bar's volume from the day's cumulative volume.
    static void countVolume(LiveCount &count, QuoteDisplay::QdBarType &bar, const QuoteVolume &volume);
    // Re-bases the count after a push changed the live bar's volume, so the
    // next quote keeps the change.
    void rebase(LiveCount &count, const QuoteDisplay::QdBarType &bar) const;
    // A new bar opened by a pushed bar takes its prices, volume and open
    // interest (never below 0).
    static void takePushedPrices(const sinalKlineData &k, QuoteDisplay::QdBarType &bar);
    int mergeQuoteInto(QuoteDisplay::QdBarList &bars, LiveCount &count, int step, bool trend,
                       const QDateTime &time, int tradingDay, const InstrumentQuoteModel &quote,
                       const QuoteVolume &volume);
    int mergeNewPush(const sinalKlineData &k, const QDateTime &start);

    std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale;
    std::shared_ptr<QuoteDisplay::QdBarList> kLineBars;
    std::shared_ptr<QuoteDisplay::QdBarList> trendBars;
    QMap<QDateTime, MinuteVolume> volumes;
    LiveCount kLineCount;
    LiveCount trendCount;
    // The latest quote's cumulative volume, -1 before any.
    qint64 lastCumulative = -1;
    // Empty until the first quote after clear(): the caller's previous
    // quote (the snapshot) stands in for it.
    Seen newest;
    QuoteDay dayOfQuote;
    int period = 5;
};
