#pragma once

#include "form/market/QuoteRegistrar.h"
#include "form/market/QuoteSnapshotFetcher.h"
#include "form/market/VisibleQuoteRegistration.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The compact quote list of the main window: one category at a time (market
// main contracts, night main contracts, favourites, traded instruments or a
// search result) in three columns, name, last price and change. Only the rows
// on screen are registered for quote pushes; the registration follows
// scrolling, resizing, showing and hiding.
//
// Threads: everything runs on the GUI thread. The registrations run on the
// global pool through VisibleQuoteRegistration, whose answers come back to
// the GUI thread, or are dropped once the form is gone; a hidden form
// registers nothing. Sort snapshots are fetched on a pool thread and applied
// when they arrive.
class MainQuoteForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int updateDelayMs = 150;
    static constexpr int selectionDelayMs = 50;

    // Without a registrar or fetcher the process-wide market-data manager and
    // the market HTTP API are used.
    explicit MainQuoteForm(QWidget *parent = nullptr, std::shared_ptr<QuoteRegistrar> registrar = nullptr,
                           QuoteSnapshotFetcher::Fetch fetchSnapshots = nullptr);
    ~MainQuoteForm() override;

    void updateViewData();
    void NoRegistMarket();
    QStringList registeredIds() const;
    // Shows or hides the favourite entries for the selected row; false
    // without a valid selected row (no menu then).
    bool updateCustomActions();

    QLineEdit *editSerch = nullptr;
    QPushButton *btnMain = nullptr;
    QPushButton *btnCutom = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QTableWidget *dataTable = nullptr;
    QPushButton *btnMarketMain = nullptr;
    QPushButton *btnNightMain = nullptr;
    QPushButton *btnCustomList = nullptr;
    QPushButton *btnTradingList = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *actAddCustom = nullptr;
    QAction *actRemoveCustom = nullptr;

    bool updatePending = false;
    bool listReady = false;
    bool selectionNoticePending = false;
    QList<InstrumentModel> instrumentList;
    int pageSize = 10;
    int firstRow = 0;
    QString currentInstrumentId;
    int selectedRow = -1;
    int category = 0;
    // The category a search result stands in for.
    int categoryBeforeSearch = 1;

signals:
    void instrumentChaneged(QString instrumentId);
    void singnalSimpleQuoteChanged(InstrumentQuoteModel quote);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildUi();
    void connectTable();
    // The two groups of category buttons under the group buttons.
    void buildCategoryButtons();
    void setInstrumentList(const QList<InstrumentModel> &list);
    void scheduleUpdate();
    void updateRow(int row, const InstrumentQuoteModel &quote);
    void fitPriceColumns();
    void widenPriceColumn(int row, int column);
    void onSimpleQuoteChanged(InstrumentQuoteModel quote);
    void onCurrentItemChanged(QTableWidgetItem *current);
    void notifySelection();
    void sortByColumn(int column, Qt::SortOrder order);
    void snapshotsArrived(quint64 request, int column, Qt::SortOrder order, QuoteSnapshotFetcher::Pairs pairs);
    void showCategory(int value);
    void onSearch(const QString &text);
    int rowHeight() const;
    QTableWidgetItem *cellAt(int row, int column);

    QuoteSnapshotFetcher::Fetch fetchSnapshots;
    std::unique_ptr<VisibleQuoteRegistration> registration;
    // Tells a late snapshot answer that a newer sort or list replaced it.
    quint64 sortRequest = 0;
};
