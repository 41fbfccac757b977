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

    // End of the bar that starts at time in a list stepping by period minutes.
    static QDateTime nextBarEnd(QuoteDisplay::QdTimeScale &timeScale, const QDateTime &time,
                                int period);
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
    // A new bar opened by a pushed bar takes its prices, volume and open
    // interest (never below 0).
    static void takePushedPrices(const sinalKlineData &k, QuoteDisplay::QdBarType &bar);
    // Steps from the last bar to the bar that holds time, writing fillers at
    // the last close; returns the last bar's data for the new bar or false
    // when stepping stops (no advance, outside the sessions, empty list).
    bool stepTo(QuoteDisplay::QdBarList &bars, int period, const QDateTime &time, bool inclusive,
                const char *fillerText, QuoteDisplay::QdBarType &newBar);

    std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale;
    std::shared_ptr<QuoteDisplay::QdBarList> kLineBars;
    std::shared_ptr<QuoteDisplay::QdBarList> trendBars;
    QMap<QDateTime, MinuteVolume> volumes;
    int period = 5;
};
