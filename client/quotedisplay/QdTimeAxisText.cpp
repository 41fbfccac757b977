/*
 * Chooses the texts of the time axis and the crosshair's format. dateAwareLabel compares each time
 * with the date in the caller's memory and then updates it, so labels must be requested in axis
 * order, starting from an invalid QDate.
 */
#include "quotedisplay/QdTimeAxisText.h"

namespace QuoteDisplay {

QString QdTimeAxisText::dateAwareLabel(const QDateTime &t, QDate &memory)
{
    // Leaves memory untouched, so the next valid time is compared with the last valid one.
    if (!t.isValid())
        return QString();
    const QDate date = t.date();
    if (!memory.isValid()) {
        memory = date;
        return t.toString(QStringLiteral("yyyy M/d"));
    }
    if (date.year() == memory.year()) {
        if (date.month() == memory.month() && date.day() == memory.day())
            return t.toString(QStringLiteral("H:mm"));
        memory = date;
        return t.toString(QStringLiteral("M/d"));
    }
    // Memory takes the whole new date, so the next label on this day is already a time.
    memory = date;
    return t.toString(QStringLiteral("yyyy"));
}

QString QdTimeAxisText::crosshairTimeFormat(int timeLabelFormat, bool trendWindow)
{
    if (trendWindow)
        return QStringLiteral("H:mm");
    switch (timeLabelFormat) {
    case 1: return QStringLiteral("yyyy/M/d");
    case 2: return QStringLiteral("H:mm:ss");
    case 4: return QStringLiteral("yyyy/M/d\nH:mm:00");
    default: return QStringLiteral("yyyy/M/d H:mm:00");
    }
}

} // namespace QuoteDisplay
