#pragma once

#include "form/market/QuoteRegistrar.h"
#include "form/market/QuoteSnapshotFetcher.h"
#include "form/market/QuoteTableRow.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QList>
#include <QStandardItemModel>
#include <QStringList>

#include <memory>

struct QuoteTableModelPrivate;

// The item model of the quote table: one row per instrument of the shown
// category, 18 columns, live quotes only for the rows on screen. The visible
// window is registered with the market-data manager for simple pushes and
// every change of it re-registers the difference; sorting by a quote column
// orders the rows by a snapshot of every row.
//
// Threads: everything here runs on the GUI thread. The registrations run on
// the global pool through VisibleQuoteRegistration, whose answers come back
// to the GUI thread. Snapshots for sorting are fetched on a pool thread and
// applied when they arrive. Destruction deregisters without waiting, after
// the registration still out.
class QuoteTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    static constexpr int quoteColumnCount = 18;
    static constexpr int updateDelayMs = 150;
    static constexpr int initialPageSizeDelayMs = 1500;

    // Without a registrar or fetcher the process-wide market-data manager and
    // the market HTTP API are used.
    explicit QuoteTableModel(QObject *parent, std::shared_ptr<QuoteRegistrar> registrar = nullptr,
                             QuoteSnapshotFetcher::Fetch fetchSnapshots = nullptr);
    ~QuoteTableModel() override;

    void setInstrumentList(const QList<InstrumentModel> &list, bool scrollToTop);
    // A product code, or "main" for the main contracts first.
    void locateProduct(QString code);
    void locateInstrument(QString id);
    // Deregisters every registered id and holds the list hidden: neither a
    // late timer nor a late answer registers rows again until the form asks
    // for an update (DoNeedupdateViewData) when it shows the list again.
    void NoRegistMarket();

    // As last passed to setInstrumentList (not in display order).
    QList<InstrumentModel> instrumentList;

    // The model's state, for the view and for tests.
    const QList<QuoteTableRow> &rows() const;
    QStringList registeredIds() const;
    int firstRow() const;
    int pageSize() const;
    bool updatePending() const;

signals:
    void NeedSelectRow(int row);
    void NeedScrollRow(int row);
    void NeedupdateViewData();
    void singnalSimpleQuoteChanged(InstrumentQuoteModel quote);

public slots:
    void on_verscrollBar(int first);
    void ReceiverChange(int count);
    void on_sortChange(int column, Qt::SortOrder order);
    void DoNeedupdateViewData();
    void onSimpleQuoteChanged(InstrumentQuoteModel quote);

private:
    void updateViewData();
    void updateRow(int row, const InstrumentQuoteModel &quote);
    void writeCell(int row, int column, const QString &text, const QColor &colour);
    QStandardItem *cellAt(int row, int column);
    // The deferred update of every request: one timer or registration at a
    // time; a request during a registration asks for one follow-up.
    void deferUpdate(int delayMs);
    void windowMovedWhileRegistering();
    void startSnapshotSort();
    void snapshotsArrived(quint64 request, quint64 listGeneration, const QuoteSnapshotFetcher::Pairs &pairs);
    void rowLocated(int row);

    std::unique_ptr<QuoteTableModelPrivate> d;
};
