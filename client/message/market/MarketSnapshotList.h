#pragma once

#include "model/InstrumentQuoteModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The requested keys of a quote snapshot message with one quote each, in the
// order of first appearance. An entry whose quote still has an empty
// instrumentID after the answer was not filled.
//
// Answers for thousands of instruments are matched back through a hash from
// key to position; the keys never change after construction.
class MarketSnapshotList
{
public:
    using Entry = QPair<QString, InstrumentQuoteModel>;

    explicit MarketSnapshotList(const QStringList &keys);

    const QVector<Entry> &entries() const { return m_entries; }
    // Plain ids, or overseas {"instrumentID", "exchangeID"} objects without the
    // keys that hold no ".".
    QJsonArray requestArray(bool outer) const;
    // Fills the entries from the elements of `arrayKey`; elements without
    // "valid" are skipped, elements for keys not asked for are logged at TRACE
    // and dropped, and a later element for a key replaces an earlier one. An
    // element with a price beyond what a float holds is logged and dropped:
    // its entry keeps what it held (unfilled, so a caller asks the backup
    // snapshot), where a price of 0 or infinity would pass for a quote.
    void readAnswer(const QJsonObject &data, const QString &arrayKey, bool outer);
    // The keys in list order joined with ",", for the log descriptions.
    QString keysText() const;

private:
    // The element's quote; the reason it is refused, naming the field, or
    // empty.
    static QString readQuote(const QJsonObject &element, bool outer, InstrumentQuoteModel &quote);

    QVector<Entry> m_entries;
    QHash<QString, int> m_positions;
};
