#pragma once

#include <QString>

class MarketInstrumentManager;
class QAbstractScrollArea;

// The words a quote list of the watch list shows over its rows while the
// stored watch list is not read from the local database ("未加载" and
// why): its rows are instruments, so the words stand over them instead of
// in a row of their own. GUI thread.
class NotLoadedNotice
{
public:
    // Shows text over the table's rows; none for an empty text.
    static void show(QAbstractScrollArea *table, const QString &text);
    // What a list of the watch list shows now: the words while the stored
    // watch list is not read, else nothing.
    static QString ofWatchList(const MarketInstrumentManager &instruments);
};
