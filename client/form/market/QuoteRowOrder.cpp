/*
 * Sorts the quote table's rows and finds rows in them, working only on the arguments and keeping
 * no state. Text columns are sorted directly, while a numeric column takes two steps: the snapshot
 * pairs are sorted by a key, and their positions become the ranks by which the rows are then
 * sorted. The lookups return the first match in the current row order, so callers sort before they
 * search.
 */
#include "form/market/QuoteRowOrder.h"

#include <QHash>

#include <algorithm>

namespace {

// Descending order swaps the operands instead of reversing an ascending result, so rows with equal
// keys keep their relative order in both directions.
template <class Key>
void stableSortBy(QList<QuoteTableRow> &rows, Qt::SortOrder order, const Key &key)
{
    if (order == Qt::DescendingOrder)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const QuoteTableRow &a, const QuoteTableRow &b) { return key(b) < key(a); });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const QuoteTableRow &a, const QuoteTableRow &b) { return key(a) < key(b); });
}

} // namespace

bool QuoteRowOrder::sortByText(QList<QuoteTableRow> &rows, int column, Qt::SortOrder order)
{
    if (column == 0 || column == 1) {
        stableSortBy(rows, order, [](const QuoteTableRow &row) -> const QString & { return row.instrument.instrumentID; });
        return true;
    }
    // Expiry dates are compared as plain text, without parsing.
    if (column == 17) {
        stableSortBy(rows, order, [](const QuoteTableRow &row) -> const QString & { return row.instrument.expireDate; });
        return true;
    }
    return false;
}

void QuoteRowOrder::sortMainFirst(QList<QuoteTableRow> &rows, const QMap<QString, InstrumentModel> &mainInstruments)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const QuoteTableRow &a, const QuoteTableRow &b) {
        const bool mainA = mainInstruments.contains(a.instrument.instrumentID);
        const bool mainB = mainInstruments.contains(b.instrument.instrumentID);
        // Ids decide only between two main contracts or two others; with main ids b1 and c1, the
        // rows a1, c1, b1 become b1, c1, a1.
        if (mainA != mainB)
            return mainA;
        return a.instrument.instrumentID < b.instrument.instrumentID;
    });
}

int QuoteRowOrder::findProduct(const QList<QuoteTableRow> &rows, const QString &code)
{
    QString bare = code;
    bare.remove(QLatin1Char('_'));
    const QString upper = code.toUpper();
    const QString lower = code.toLower();
    const QString czce = QStringLiteral("CZCE");
    // Each row goes through all the tests before the next one, so an earlier combination row wins
    // over a later row whose product equals the code.
    for (int i = 0; i < rows.size(); ++i) {
        const QString &product = rows.at(i).instrument.productID;
        const bool combination = product.contains(QLatin1Char('&'));
        if (code.contains(QLatin1Char('_')) && combination && product.toUpper().contains(bare))
            return i;
        if (product == code)
            return i;
        // The exchange decides the case compared: for code m, a CZCE combination must contain M,
        // one of another exchange m.
        const bool czceRow = rows.at(i).instrument.exchange == czce;
        if (combination && product.contains(upper) && czceRow)
            return i;
        if (combination && product.contains(lower) && !czceRow)
            return i;
    }
    return -1;
}

int QuoteRowOrder::findInstrument(const QList<QuoteTableRow> &rows, const QString &id)
{
    if (rows.isEmpty())
        return -1;
    // An empty id is replaced by that of row 0, so the loop matches at once; first() needs the
    // empty check above.
    const QString wanted = id.isEmpty() ? rows.first().instrument.instrumentID : id;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).instrument.instrumentID == wanted)
            return i;
    }
    return -1;
}

double QuoteRowOrder::snapshotKey(const InstrumentQuoteModel &quote, int column)
{
    switch (column) {
    case 2: return quote.lastPrice;
    case 3: return quote.bidPrice1;
    case 4: return quote.askPrice1;
    case 5: return quote.bidVolume1;
    case 6: return quote.askVolume1;
    case 7: return double(quote.lastPrice) - double(quote.preSettlementPrice);
    case 8:
        // Without a settlement the key is 0, which avoids the division and places the row with the
        // unchanged ones.
        return quote.preSettlementPrice == 0
                   ? 0.0
                   : (double(quote.lastPrice) - double(quote.preSettlementPrice)) / double(quote.preSettlementPrice);
    case 9: return quote.openPrice;
    case 10: return quote.highestPrice;
    case 11: return quote.lowestPrice;
    case 12: return quote.volume;
    case 13: return quote.turnover;
    case 14: return quote.openInterest;
    case 15: return double(quote.openInterest) - double(quote.preOpenInterest);
    case 16: return quote.preSettlementPrice;
    default: return 0.0;
    }
}

void QuoteRowOrder::applySnapshotOrder(QList<QuoteTableRow> &rows, QuoteSnapshotFetcher::Pairs pairs, int column,
                                       Qt::SortOrder order)
{
    // The pairs are sorted ascending whatever the requested order, as the final sort by rank
    // applies the direction. Last prices A 10, B 5, C 7 give ranks B 0, C 1, A 2, and descending
    // order then shows A, C, B.
    if (column >= 2 && column <= 16)
        std::stable_sort(pairs.begin(), pairs.end(), [column](const auto &a, const auto &b) {
            return snapshotKey(a.second, column) < snapshotKey(b.second, column);
        });
    // The first row of each id, looked up once.
    QHash<QString, int> firstRowOf;
    firstRowOf.reserve(rows.size());
    // Walking backwards lets the lowest index win, since insert replaces the value of an existing
    // key.
    for (int i = rows.size() - 1; i >= 0; --i)
        firstRowOf.insert(rows.at(i).instrument.instrumentID, i);
    for (int rank = 0; rank < pairs.size(); ++rank) {
        const auto found = firstRowOf.constFind(pairs.at(rank).first);
        if (found == firstRowOf.constEnd())
            continue;
        QuoteTableRow &row = rows[found.value()];
        row.sortRank = rank;
        row.quote = pairs.at(rank).second;
    }
    stableSortBy(rows, order, [](const QuoteTableRow &row) { return row.sortRank; });
}
