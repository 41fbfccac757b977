/*
 * Turns a row into a key and finds that key again in a later list of rows. Instrument and
 * direction must match, then one shared pair of account and hedge flag is enough, so a key taken
 * from a detail row also finds the merged row that absorbed it.
 */
#include "form/trade/panel/PositionSelectionKey.h"

PositionSelectionKey PositionSelectionKey::of(const PositionTableData &row)
{
    PositionSelectionKey key;
    key.instrumentId = row.position.instrumentId;
    key.direction = row.position.direction;
    for (const PositionAccountItem &item : row.accounts)
        key.accounts.append({item.tradeId, item.hedge});
    return key;
}

bool PositionSelectionKey::holds(const PositionAccountItem &item) const
{
    return accounts.contains({item.tradeId, item.hedge});
}

int PositionSelectionKey::indexIn(const QList<PositionTableData> &rows) const
{
    for (int i = 0; i < rows.size(); ++i) {
        const PositionTableData &row = rows.at(i);
        if (row.position.instrumentId != instrumentId || row.position.direction != direction)
            continue;
        for (const PositionAccountItem &item : row.accounts) {
            if (holds(item))
                return i;
        }
    }
    return -1;
}

std::optional<PositionTableData> PositionSelectionKey::rowIn(const QList<PositionTableData> &rows) const
{
    const int index = indexIn(rows);
    if (index < 0)
        return std::nullopt;
    PositionTableData row = rows.at(index);
    QList<PositionAccountItem> kept;
    for (const PositionAccountItem &item : row.accounts) {
        if (holds(item))
            kept.append(item);
    }
    // Only the account list is narrowed: with a key for A and a merged row of A and B, the result
    // lists A while row.position still sums both.
    row.accounts = kept;
    return row;
}
