#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "model/TraderDataManagerTypes.h"

#include <QHash>
#include <QList>
#include <QWidget>

class LOCTradeCommandBase;
class PostedCalls;
class QAction;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class TableColumnFit;

// The account table at the top of the trading window: one row per account
// of the current login with its state, funds and order counts; ticking,
// the current account, starting and stopping, settlement confirmation, the
// analysis report, and the account, ratio and settlement dialogs, which the
// trading window installs in the services.
//
// The check boxes of the header (select-all over column 0, "倍率" over
// column 3) belong to the CheckBoxTableHeaderView the panel installs on its
// table: its changes come in through headerCheckStatusChanged, and the panel
// asks it to show a state through headerCheckRequested.
//
// While the stored accounts are not read from the local database a row
// "未加载" below the accounts says why, and so does the first line of the
// menu. Saves and deletions of stored accounts are answered by the store
// later (the store thread writes them): a refusal puts the row back as it
// was stored and says why.
//
// GUI thread only: table signals, timers, menu actions, the trading window's
// calls, the store's answers and the engine's completions. The report's address is asked for on
// a pool task (the report service is never waited for) and comes back
// through the panel's posted calls. The records in the list belong to the
// trader data; the list never holds a deleted one (see setAccountList).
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

    // The start of every startable account at 08:55 and 20:55; the timer's
    // timeout, public for the clock tests.
    void timedStart();

    // Login error codes that mean the password or the authentication code
    // is wrong; an account refused with one is not started again by time.
    static bool isCredentialError(int errorId);

    QTableWidget *dataTable() const { return m_dataTable; }
    QMenu *contextMenu() const { return m_contextMenu; }
    int loginMode() const { return m_loginMode; }
    int currentRow() const { return m_currentRow; }
    bool refreshPending() const { return m_refreshPending; }
    bool headerChecked(int column) const { return m_headerChecked.value(column); }
    const QList<TraderData *> &accounts() const { return m_accounts; }
    // The last login result the engine reported for the account; 0 without one.
    int lastLoginError(const QString &tradeId) const { return m_lastLoginError.value(tradeId); }
    // The menu the panel would show for the current selection (null: none);
    // built fresh for the temporary menus.
    QMenu *menuForSelection();
    // The menu for a row's account; null: the menu for no row.
    QMenu *menuFor(TraderData *account);

    // Menu actions, also run by tests.
    void startAccount();
    void startAllAccounts();
    void stopAccount();
    void confirmSettlement();
    // The account's statement shown for the trader to confirm, and the
    // confirmation sent once accepted (the month remembered when asked).
    void confirmSettlementOf(TraderData *account);
    void batchConfirmSettlement();
    void querySettlementHistory();
    void showAccountReport();
    void addAccount();
    void editRatio();
    void modifyAccount();
    void deleteAccount();

signals:
    // The header view should show that state for that column.
    void headerCheckRequested(int column, bool checked);
    // The rows are other accounts now: a login, a logout, an account added
    // or deleted.
    void accountsChanged();

public slots:
    void headerCheckStatusChanged(int column, bool state);
    // The trade engine's result of a login (0 success).
    void loginErrorReported(QString tradeId, int errorId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void installCheckBoxHeader();
    void requestRefresh(int delayMs);
    void refreshVisibleRows();
    void updateRowData(int row);
    // Column 3: the account's ratio, marked not applied while ratio ordering is off.
    void showRatio(QTableWidgetItem *item, double ratio) const;
    void scrollValueChanged(int value);
    void cellCheckChanged(int row, int column);
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);
    void showContextMenu(const QPoint &pos);
    void showAnalysisReport();
    void openReport(TraderData *account);
    void setHeaderCheck(int column, bool checked);
    // Saves the account's selected flag; a refusal puts the box back.
    void saveSelected(TraderData *account, bool selected);
    void selectedSaved(const QString &tradeId, const AccountModel &saved, bool stored, const QString &words);
    void storedAccountDeleted(const QString &tradeId, bool stored, const QString &words);
    // The accounts and, while the stored ones are not read, the row saying so.
    int shownRows() const;
    void writeNotLoadedRow();
    // Whether every account but that one (every account for null) is ticked.
    bool everyOtherSelected(const TraderData *account) const;
    TraderData *selectedAccount() const;
    void startAccounts(const QList<TraderData *> &accounts, bool timed);
    void markOuter(TraderData *account);
    void reportStartStop(LOCTradeCommandBase *command, bool start);
    void reportArrived(const QString &address);
    static bool changeable(TraderStatus status);
    // The account number and broker the delete question names.
    QString deletionNames(const TraderData *account) const;

    TradePanelServices m_services;
    PostedCalls *m_calls = nullptr;
    QTableWidget *m_dataTable = nullptr;
    TableColumnFit *m_columnFit = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_actionStart = nullptr;
    QAction *m_actionStop = nullptr;
    QAction *m_actionAdd = nullptr;
    QAction *m_actionReport = nullptr;
    QAction *m_actionConfirm = nullptr;
    QAction *m_actionHistory = nullptr;
    QAction *m_actionNotLoaded = nullptr;
    QTimer *m_timer = nullptr;
    QMenu *m_temporaryMenu = nullptr;

    QList<TraderData *> m_accounts;
    int m_loginMode = 0;
    bool m_refreshPending = false;
    int m_visibleRowCount = 10;
    int m_firstVisibleRow = 0;
    int m_currentRow = -1;
    QHash<int, bool> m_headerChecked;
    // Last login result per trade id.
    QHash<QString, int> m_lastLoginError;
    QString m_notLoaded;
};
