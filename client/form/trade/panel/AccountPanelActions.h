#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "model/TraderDataManagerTypes.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class LOCTradeCommandBase;
class PostedCalls;
class QTimer;
class QWidget;

// What the account panel's menu and its "查看" buttons do to an account:
// starting and stopping (also by time, at 08:55 and 20:55), settlement
// confirmation and history, the analysis report, and the account, ratio
// and deletion dialogs, each answered with the panel's messages.
//
// GUI thread only: menu actions, the timer, the engine's completions, the
// store's answers. The report's address is asked for on a pool task (the
// report service is never waited for) and comes back through posted calls.
class AccountPanelActions : public QObject
{
    Q_OBJECT

public:
    using TraderData = TraderDataManagerTypes::TraderData;

    // What the actions use of the panel's rows.
    struct Rows
    {
        // The account of the selected row; null for none.
        std::function<TraderData *()> selected;
        std::function<QList<TraderData *>()> all;
        // An account the dialog added gets a row.
        std::function<void(TraderData *account)> added;
        // The account's row goes, then release frees its record; when
        // release refuses, the row is put back and false returned.
        std::function<bool(TraderData *account, const std::function<bool()> &release)> removed;
        // An account's stored fields changed: the rows are written again.
        std::function<void()> changed;
    };

    // parent: the panel, parent of the boxes and dialogs.
    AccountPanelActions(QWidget *parent, const TradePanelServices &services, Rows rows);

    // Starts the timer of the timed start (once).
    void startTimer();
    // The start of every startable account at 08:55 and 20:55; the timer's
    // timeout, public for the clock tests.
    void timedStart();

    // Login error codes that mean the password or the authentication code
    // is wrong; an account refused with one is not started again by time.
    static bool isCredentialError(int errorId);
    // The last login result the engine reported for the account; 0 without one.
    int lastLoginError(const QString &tradeId) const { return m_lastLoginError.value(tradeId); }
    // The states in which an account may be started, changed or deleted.
    static bool changeable(TraderStatus status);

    void startAccount();
    void startAllAccounts();
    void stopAccount();
    void confirmSettlement();
    // The account's statement shown for the trader to confirm, and the
    // confirmation sent once accepted (the month remembered when asked).
    void confirmSettlementOf(TraderData *account);
    void batchConfirmSettlement();
    void querySettlementHistory();
    // The selected account's report, from the menu.
    void showAccountReport();
    // The report of the account of a row's "查看" button.
    void showReportOfRow(TraderData *account);
    void addAccount();
    void editRatio();
    void modifyAccount();
    void deleteAccount();

public slots:
    // The trade engine's result of a login (0 success).
    void loginErrorReported(QString tradeId, int errorId);

private:
    void startAccounts(const QList<TraderData *> &accounts, bool timed);
    void markOuter(TraderData *account);
    void reportStartStop(LOCTradeCommandBase *command, bool start);
    void openReport(TraderData *account);
    void reportArrived(const QString &address);
    // The account number and broker the delete question names.
    QString deletionNames(const TraderData *account) const;
    void storedAccountDeleted(const QString &tradeId, bool stored, const QString &words);

    QWidget *m_panel;
    TradePanelServices m_services;
    Rows m_rows;
    PostedCalls *m_calls = nullptr;
    QTimer *m_timer = nullptr;
    // Last login result per trade id.
    QHash<QString, int> m_lastLoginError;
};
