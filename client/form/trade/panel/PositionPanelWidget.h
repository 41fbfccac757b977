#pragma once

#include "form/trade/panel/PositionClosePlanner.h"
#include "form/trade/panel/PositionCloseStep.h"
#include "form/trade/panel/PositionSelectionKey.h"
#include "form/trade/panel/PositionTableData.h"
#include "form/trade/panel/TradePanelServices.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/TraderDataManagerTypes.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class FlowLayout;
class TableColumnFit;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The positions tab of the trading window: the positions of the ticked
// accounts, one row per account position or merged per instrument and
// direction, with a frozen first column, the percentage closes, the
// clear-all action and the row menu. It keeps its own copy of the positions
// it is handed; rebuilds are debounced and fill only the rows in view.
//
// Its rows are for reading: every close (the percentages, the clear-all,
// the lots a double click hands the order entry, the position the row menu's
// dialogs take) reads the accounts' books (PositionBookRows); a row only
// names the position the trader chose.
//
// GUI thread only: the trading window calls it from the trader data's
// listener notifications; timers and order completions run there too. The
// clear-all action (PositionClearRun) closes once the broker has answered
// its cancels and their fills are in the books; it runs once at a time and
// stops cleanly when the panel is destroyed meanwhile.
class PositionPanelWidget : public QWidget
{
    Q_OBJECT

public:
    using PositionTableData = ::PositionTableData;
    enum PositionDisplayMode { PositionDisplayDetail = 0, PositionDisplayMerged = 1 };

    explicit PositionPanelWidget(QWidget *parent = nullptr, TradePanelServices services = {});
    ~PositionPanelWidget() override;

    void updatePositions(const QList<LOCInvestorPositionModel> &list, TraderDataManagerTypes::PositionChangeType type);
    void removeAccountRows(const QString &tradeId);
    void highlightCurrentAccount();
    void setRowBackgroundColor(int row, QColor color);

    // The closes plan from the accounts' books (PositionBookRows), never
    // from the rows: the rows only say which position the trader chose.
    void closePositionPercent(int percent);
    // Closes percent of the position the row stands for, as the books hold it.
    void sendCloseOrders(const PositionTableData &row, int percent);

    // State the sorting and row actions build on.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    bool mergedMode() const { return m_displayMode == PositionDisplayMerged; }
    bool highlightCurrent() const { return m_highlightCurrent; }
    bool refreshPending() const { return m_refreshPending; }
    bool actionRunning() const { return m_actionRunning; }
    const QList<PositionTableData> &rows() const { return m_rows; }
    const QList<LOCInvestorPositionModel> &positions() const { return m_positions; }
    QTableWidget *dataTable() const { return m_dataTable; }
    QTableWidget *frozenTable() const { return m_frozenTable; }

signals:
    void NeedSelectACC(QString accountName);
    void NeedSelectedInstrament(QString instrumentId, int volume);

public slots:
    void clearStorageSlot();
    void showContextMenu();
    void showRollOverDialog();
    void showManualStopLossDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    // The display-mode choice and the percentage close buttons under the table.
    FlowLayout *buildCloseButtons();
    // The first column kept in view over the main table while it scrolls sideways.
    void buildFrozenTable();
    void connectCloseButtons();
    // Sorting, scrolling, row heights and the current cell kept alike in both tables.
    void connectTables();
    void scheduleRefresh(int delayMs, bool rebuild);
    void refreshRows(bool rebuild);
    void updateRowData(int row);
    void placeFrozenTable();
    void setDisplayMode(PositionDisplayMode mode);
    void sortIndicatorChanged(bool frozenHeader, int section, Qt::SortOrder order);
    void currentCellChanged(int row, int column);
    // Moves the current row of both tables to the selected position after
    // the rows moved, without raising a new selection.
    void followSelection();
    void cellDoubleClicked(int row, int column);
    void scrollValueChanged(int value);
    // A copy of the stored position shown on the first selected row, if any.
    std::optional<LOCInvestorPositionModel> selectedPosition() const;
    // Runs the planned steps through the engine; no pointer to the panel is
    // kept by the completions.
    static void executeCloseSteps(const TradePanelServices &services, const QList<PositionCloseStep> &steps);
    // Runs one step: a refusal to the log view; an order to the engine,
    // failed hearing the engine's refusal to send it (its result). The
    // order's key, empty when the engine did not take it.
    static QString executeCloseStep(const TradePanelServices &services, const PositionCloseStep &step,
                                    const std::function<void(int result)> &failed);
    // Closes percent of the position the key names as the books hold it
    // now; confirmed, when given, caps each account position's lots.
    static void closeFromBooks(const TradePanelServices &services, const PositionSelectionKey &key, int percent,
                               const std::optional<PositionClosePlanner::Confirmed> &confirmed);
    // The clear-all's closes of one row (PositionClosePlanner::clearPlan).
    static QList<PositionCloseStep> clearSteps(const TradePanelServices &services, const PositionTableData &row);
    static PositionClosePlanner::AccountLookup accountLookup(const TradePanelServices &services,
                                                             const QString &instrumentId);

    TradePanelServices m_services;

    QTableWidget *m_dataTable = nullptr;
    QTableWidget *m_frozenTable = nullptr;
    TableColumnFit *m_columnFit = nullptr;
    QRadioButton *m_radioButtonCombine = nullptr;
    QRadioButton *m_radioButtonSeparate = nullptr;
    QPushButton *m_btnClose33 = nullptr;
    QPushButton *m_btnClose50 = nullptr;
    QPushButton *m_btnClose100 = nullptr;
    QPushButton *m_btnCloseCustom = nullptr;
    QLineEdit *m_lineEditCloseCustom = nullptr;
    QPushButton *m_btnClearStorage = nullptr;
    QMenu *m_contextMenu = nullptr;

    bool m_refreshPending = false;
    // A change that needs the rows rebuilt came while a refresh was pending.
    bool m_rebuildPending = false;
    bool m_highlightCurrent = false;
    bool m_actionRunning = false;
    QList<PositionTableData> m_rows;
    // What the user selected; the current row follows it through rebuilds
    // and sorts, and a close takes it rather than whatever row now stands at
    // the current index.
    std::optional<PositionSelectionKey> m_selection;
    QList<LOCInvestorPositionModel> m_positions;
    PositionDisplayMode m_displayMode = PositionDisplayDetail;
    int m_visibleRowCount = 10;
    int m_firstVisibleRow = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortColumn = -1;
};
