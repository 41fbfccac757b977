#pragma once

#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteRegistrar.h"
#include "form/market/QuoteSnapshotFetcher.h"
#include "form/market/QuoteTableRow.h"
#include "form/market/QuoteTaskQueue.h"

#include <QList>
#include <QStringList>

#include <memory>

// The state of a QuoteTableModel. GUI thread only; what the pool tasks need
// they get as copies, plus the shared link, registrar and queue.
struct QuoteTableModelPrivate
{
    int sortColumn = -1;
    int sortOrder = Qt::DescendingOrder;
    int firstRow = 0;
    // A deferred update or a registration is outstanding.
    bool updatePending = false;
    // The one registration of this model handed to the queue and not yet
    // answered, and whether the rows or the window changed meanwhile.
    bool registrationInFlight = false;
    bool registrationStale = false;
    bool listReady = false;
    int pageSize = 20;
    QList<QuoteTableRow> rows;
    QStringList registeredIds;
    // Counters that tell a late snapshot answer that its request or its row
    // list has been replaced.
    quint64 sortRequest = 0;
    quint64 listGeneration = 0;

    std::shared_ptr<QuoteRegistrar> registrar;
    QuoteSnapshotFetcher::Fetch fetchSnapshots;
    std::shared_ptr<QuoteListenerLink> link;
    std::shared_ptr<QuoteTaskQueue> queue;
};
