#pragma once

#include "form/trade/panel/InputOrderFormServices.h"
#include "model/TraderDataManagerTypes.h"

#include <QObject>

#include <functional>

class AccountDetailPanelWidget;

// The accounts logged in through the trading window and their way out: a
// single-account login or a main account's stored accounts join the account
// panel's rows, which are the one list of them; the logout ("退出交易")
// stops every one of them at the trade engine and lets them go only when
// all stopped, closing the click-price windows with them. What the store
// says of a login's accounts (not read yet, rows of one account left out)
// is told as they are listed, and accounts read later join the rows then.
// GUI thread: the
// engine calls the stop's completion back there.
class TradingWindowLogins : public QObject
{
    Q_OBJECT

public:
    using TraderData = TraderDataManagerTypes::TraderData;

    struct Hooks
    {
        // An account was ticked by its login: its rows go to the panels.
        std::function<void(TraderData *account)> selected;
        // Every account is out: the main window returns to the logged-out state.
        std::function<void()> loggedOut;
    };

    // window: the parent of the question and of the failure's box.
    TradingWindowLogins(AccountDetailPanelWidget *accountPanel, const InputOrderFormServices &services,
                        QWidget *window, Hooks hooks);

    // The accounts logged in through the window, in the account panel's order.
    const QList<TraderData *> &accounts() const;

    void addSingleLoginAccount();
    void loadUserAccounts(const QString &mainAccountName);
    void clearAccounts();
    void logout();

private:
    AccountDetailPanelWidget *const m_accountPanel;
    const InputOrderFormServices &m_services;
    QWidget *const m_window;
    const Hooks m_hooks;
    // The user whose stored accounts the window lists; empty after a
    // single-account login and once the accounts are let go.
    QString m_mainAccountName;
};
