#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace QuoteDisplay {

// The texts of a chart's time axis. Plain functions; any thread.
class QdTimeAxisText
{
public:
    // The label of a tick: the full date first, then the time within the
    // same day, the month and day on a new day, the year in a new year.
    static QString dateAwareLabel(const QDateTime &time, QDate &memory);
    // The crosshair's time: "H:mm" on a time-share chart, else by the
    // document's time label format.
    static QString crosshairTimeFormat(int timeLabelFormat, bool trendWindow);
};

} // namespace QuoteDisplay
