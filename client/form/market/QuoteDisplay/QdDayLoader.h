#pragma once

#include "message/market/TimeshareItem.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "quotedisplay/QdTimeSegment.h"

#include <QList>

#include <vector>

class QdChartDataSource;

namespace QuoteDisplay {
class QdBarList;
class QdTimeScale;
}

// What the chart window reads of an instrument's trading days that does not
// depend on the visible range: the trading sessions, the quote snapshot and
// the time-share of the current day, and how the time-share becomes
// one-minute bars. The reads block on the servers and run on pool threads;
// they touch no window state. fillTimeshare runs on the GUI thread.
class QdDayLoader
{
public:
    struct Day
    {
        std::vector<QuoteDisplay::QdTimeSegment> segments;
        bool hasQuote = false;
        InstrumentQuoteModel quote;
        QList<TimeshareItem> timeshare;
    };

    // One session request for periods below 121 minutes, two for longer
    // ones (the second for the trading day of the first session of the
    // first answer).
    static std::vector<QuoteDisplay::QdTimeSegment> readSegments(const QdChartDataSource &source,
                                                                  const InstrumentModel &instrument, int kLineType);
    // The snapshot, then its backup when it is not usable; false when
    // neither is.
    static bool readQuote(const QdChartDataSource &source, const InstrumentModel &instrument,
                          InstrumentQuoteModel &quote);
    static QList<TimeshareItem> readTimeshare(const QdChartDataSource &source, const InstrumentModel &instrument);

    // Writes the points whose minute lies inside the sessions into the
    // one-minute list, then gives every bar its day's running average price
    // and turnover (restarting on each trading day).
    static void fillTimeshare(const QList<TimeshareItem> &items, QuoteDisplay::QdTimeScale &timeScale,
                              QuoteDisplay::QdBarList &trendBars);

private:
    static void addDayAverages(QuoteDisplay::QdTimeScale &timeScale, QuoteDisplay::QdBarList &trendBars);
};
