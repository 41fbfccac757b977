#pragma once

#include "form/market/QuoteSnapshotFetcher.h"
#include "form/market/QuoteTableRow.h"

#include <QList>
#include <QMap>
#include <QString>

// How the rows of the quote table are ordered and found; plain functions of
// the rows, every sort stable. Any thread.
class QuoteRowOrder
{
public:
    // Columns 0 and 1 by instrument id, 17 by expiry text; false (nothing
    // done) for a column that needs snapshots.
    static bool sortByText(QList<QuoteTableRow> &rows, int column, Qt::SortOrder order);
    // Main contracts first, each group by instrument id.
    static void sortMainFirst(QList<QuoteTableRow> &rows, const QMap<QString, InstrumentModel> &mainInstruments);
    // First row (rows sorted by id beforehand) of the product code; -1 when
    // none matches.
    static int findProduct(const QList<QuoteTableRow> &rows, const QString &code);
    // First row whose id equals the id (an empty id: row 0); -1 when none.
    static int findInstrument(const QList<QuoteTableRow> &rows, const QString &id);
    // The snapshot's sort key of a quote column (2-16).
    static double snapshotKey(const InstrumentQuoteModel &quote, int column);
    // Ranks the rows by the snapshot pairs sorted on the column and orders the
    // rows by rank; rows without a pair keep their rank and quote.
    static void applySnapshotOrder(QList<QuoteTableRow> &rows, QuoteSnapshotFetcher::Pairs pairs, int column,
                                   Qt::SortOrder order);
};
