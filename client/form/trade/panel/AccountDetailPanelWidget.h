#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "model/TraderDataManagerTypes.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class AccountPanelActions;
class AccountPanelMenu;
class AccountTicks;
class QMenu;
class QTableWidget;
class TableColumnFit;

// The account table at the top of the trading window: one row per account
// of the current login with its state, funds and order counts, and the
// current account. Its parts, each handed only what it uses: the cells'
// texts and colours (AccountRowFormatter), the tick boxes and the select-all
// box (AccountTicks), what the menu and the "查看" buttons do
// (AccountPanelActions, with the dialogs the trading window installs in the
// services) and which of those the menu offers (AccountPanelMenu).
//
// The check boxes of the header (select-all over column 0, "倍率" over
// column 3) belong to the CheckBoxTableHeaderView the panel installs on its
// table: its changes come in through headerCheckStatusChanged, and the panel
// asks it to show a state through headerCheckRequested.
//
// Only the rows in view are written, by a refresh queued after a change of
// the rows, the size or the scroll position; requests coalesce while one is
// queued. While the stored accounts are not read from the local database a
// row "未加载" below the accounts says why, and so does the first line of
// the menu.
//
// GUI thread only: table signals, timers, the trading window's calls. The
// records in the list belong to the trader data; the list never holds a
// deleted one (see setAccountList).
class AccountDetailPanelWidget : public QWidget
{
    Q_OBJECT

public:
    using TraderData = TraderDataManagerTypes::TraderData;

    explicit AccountDetailPanelWidget(QWidget *parent = nullptr, TradePanelServices services = {});
    ~AccountDetailPanelWidget() override;

    void setAccountList(QList<TraderData *> accounts, int loginMode);
    // Why the stored accounts are not listed (StoredListRead's words); empty
    // once they are read.
    void showStoredAccountsNotLoaded(const QString &why);
    void refreshAccountRow(TraderData *account);
    void selectAccount(QString accountName);

    QTableWidget *dataTable() const { return m_dataTable; }
    int loginMode() const { return m_loginMode; }
    int currentRow() const { return m_currentRow; }
    bool refreshPending() const { return m_refreshPending; }
    bool headerChecked(int column) const { return m_headerChecked.value(column); }
    const QList<TraderData *> &accounts() const { return m_accounts; }
    AccountPanelActions *actions() const { return m_actions; }
    AccountTicks *ticks() const { return m_ticks; }
    // The menu the panel would show for the current selection (null: none).
    QMenu *menuForSelection();

signals:
    // The header view should show that state for that column.
    void headerCheckRequested(int column, bool checked);
    // The rows are other accounts now: a login, a logout, an account added
    // or deleted.
    void accountsChanged();

public slots:
    void headerCheckStatusChanged(int column, bool state);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void installCheckBoxHeader();
    void connectTable();
    void requestRefresh(int delayMs);
    void refreshVisibleRows();
    void updateRowData(int row);
    void scrollValueChanged(int value);
    void cellClicked(int row, int column);
    void showContextMenu(const QPoint &pos);
    void showAnalysisReport();
    void setHeaderCheck(int column, bool checked);
    // The accounts and, while the stored ones are not read, the row saying so.
    int shownRows() const;
    void writeNotLoadedRow();
    TraderData *selectedAccount() const;
    // What the actions change of the rows.
    void addRow(TraderData *account);
    bool removeRow(TraderData *account, const std::function<bool()> &release);
    void rowsChanged();

    TradePanelServices m_services;
    QTableWidget *m_dataTable = nullptr;
    TableColumnFit *m_columnFit = nullptr;
    AccountTicks *m_ticks = nullptr;
    AccountPanelActions *m_actions = nullptr;
    AccountPanelMenu *m_menu = nullptr;

    QList<TraderData *> m_accounts;
    int m_loginMode = 0;
    bool m_refreshPending = false;
    int m_visibleRowCount = 10;
    int m_firstVisibleRow = 0;
    int m_currentRow = -1;
    QHash<int, bool> m_headerChecked;
    QString m_notLoaded;
};
