#pragma once

#include "model/InstrumentQuoteModel.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Fetches quote snapshots for sorting, the current snapshot first and the
// backup when that fails or comes back empty. Blocking: pool threads only.
class QuoteSnapshotFetcher
{
public:
    using Pair = QPair<QString, InstrumentQuoteModel>;
    using Pairs = QVector<Pair>;
    // (outer ids, inner ids) -> the outer pairs, then the inner ones.
    using Fetch = std::function<Pairs(const QStringList &, const QStringList &)>;

    // The market HTTP API with the sessions of the process-wide manager.
    static Pairs fetchFromMarket(const QStringList &outerIds, const QStringList &innerIds);
};
