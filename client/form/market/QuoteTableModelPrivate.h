#pragma once

#include "form/market/QuoteSnapshotFetcher.h"
#include "form/market/QuoteTableRow.h"
#include "form/market/VisibleQuoteRegistration.h"

#include <QList>
#include <QStringList>

#include <memory>

// The state of a QuoteTableModel. GUI thread only; what the pool tasks need
// they get as copies.
struct QuoteTableModelPrivate
{
    int sortColumn = -1;
    int sortOrder = Qt::DescendingOrder;
    int firstRow = 0;
    // A deferred update or a registration is outstanding.
    bool updatePending = false;
    bool listReady = false;
    int pageSize = 20;
    QList<QuoteTableRow> rows;
    // Counters that tell a late snapshot answer that its request or its row
    // list has been replaced.
    quint64 sortRequest = 0;
    quint64 listGeneration = 0;

    QuoteSnapshotFetcher::Fetch fetchSnapshots;
    std::unique_ptr<VisibleQuoteRegistration> registration;
};
