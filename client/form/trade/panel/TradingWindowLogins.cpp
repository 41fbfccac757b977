/*
 * Keeps the trading window's list of logged-in accounts, held in the account panel, in step with
 * the trader data. Both kinds of login copy the panel's list, add to it and hand it back whole.
 * Logout runs the other way: the engine stops the accounts first, and only after a full success is
 * the panel emptied and the records deleted. The stored main account name ties this together,
 * since it decides whether accounts read late are still wanted.
 */
#include "form/trade/panel/TradingWindowLogins.h"

#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandUnitBase.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QPointer>

#include <easylogging++.h>

TradingWindowLogins::TradingWindowLogins(AccountDetailPanelWidget *accountPanel,
                                         const InputOrderFormServices &services, QWidget *window, Hooks hooks)
    : m_accountPanel(accountPanel)
    , m_services(services)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
    // Accounts a login could not list, as the database refused them, are
    // listed once they read.
    if (m_services.accountStore) {
        TradeAccountInfoManager *store = m_services.accountStore;
        connect(store, &TradeAccountInfoManager::accountsRead, this, [this] {
            if (!m_mainAccountName.isEmpty())
                loadUserAccounts(m_mainAccountName);
        });
        connect(store, &TradeAccountInfoManager::storedReadChanged, this, [this, store](bool unread) {
            m_accountPanel->showStoredAccountsNotLoaded(unread ? store->notLoadedText() : QString());
        });
        // The signal reports only later changes, so the state at construction is set by hand; an
        // empty text stands for nothing to tell.
        m_accountPanel->showStoredAccountsNotLoaded(store->isRead() ? QString() : store->notLoadedText());
    }
}

const QList<TradingWindowLogins::TraderData *> &TradingWindowLogins::accounts() const
{
    return m_accountPanel->accounts();
}

void TradingWindowLogins::addSingleLoginAccount()
{
    TraderDataManager *traders = m_services.panels.traderData;
    // The login dialog adds this record under the fixed single-login id before it starts the
    // login. Without it there is nothing to list.
    TraderData *account = traders->getAccount(TradeAccountInfoManager::singleLoginAccountId);
    if (!account)
        return;
    // The flags are set on the record before the panel gets the list and before the hook loads the
    // rows, so both see a ticked, current account.
    account->account.selected = true;
    account->account.current = true;
    QList<TraderData *> accounts = this->accounts();
    accounts.append(account);
    m_accountPanel->setAccountList(accounts, 1);
    m_hooks.selected(account);
    emit traders->tradeRatioChanged();
}

void TradingWindowLogins::loadUserAccounts(const QString &mainAccountName)
{
    // Stored before the accounts are read: if the store cannot deliver them yet, the accountsRead
    // handler repeats this call with the name.
    m_mainAccountName = mainAccountName;
    TraderDataManager *traders = m_services.panels.traderData;
    QList<TraderData *> accounts = this->accounts();
    for (const AccountModel &stored : m_services.storedAccounts(mainAccountName)) {
        TraderData *account = traders->addAccount(stored);
        // Kept by the trader data through the last logout (its unit would
        // not let it go): still this user's account, listed again.
        if (!account)
            account = traders->getAccount(stored.id);
        // Makes the call repeatable. With A listed and A and B stored, A is found again and
        // skipped, B is appended, and the list becomes A, B.
        if (account && !accounts.contains(account))
            accounts.append(account);
    }
    m_accountPanel->setAccountList(accounts, 2);
    const QString notice = m_services.accountStore ? m_services.accountStore->noticeFor(mainAccountName) : QString();
    if (!notice.isEmpty())
        m_services.panels.message(m_window, QMessageBox::Warning, tr("交易账户"), notice);
}

void TradingWindowLogins::clearAccounts()
{
    // Cleared first, so that a late accountsRead does not list accounts again after the logout.
    m_mainAccountName.clear();
    // A copy, because accounts() refers to the panel's own list, which the next call empties.
    const QList<TraderData *> accounts = this->accounts();
    // The panel lets the records go before they are freed.
    m_accountPanel->setAccountList({}, m_accountPanel->loginMode());
    for (TraderData *account : accounts) {
        // A record that cannot be deleted is logged and the loop goes on; loadUserAccounts can
        // pick it up again at the next login.
        if (!m_services.panels.traderData->deleteAccount(account->account))
            LOG(ERROR) << QStringLiteral("退出时未能删除账户%1的数据").arg(account->account.accountName);
    }
    if (m_services.closeClickPriceWindows)
        m_services.closeClickPriceWindows();
}

void TradingWindowLogins::logout()
{
    if (!m_services.panels.ask(m_window, tr("退出"), tr("确认退出当前账号？")))
        return;
    // With no accounts there is nothing for the engine to stop, so the logout completes at once.
    if (accounts().isEmpty()) {
        clearAccounts();
        m_hooks.loggedOut();
        return;
    }
    QList<AccountModel> models;
    for (TraderData *account : accounts())
        models.append(account->account);
    QPointer<TradingWindowLogins> self(this);
    m_services.panels.engine->stopTrading(models, [self](LOCTradeCommandBase *command) {
        if (!self)
            return;
        // A null command, or one of another type, makes the cast give null and counts as a
        // failure. One failed account is enough to keep the whole list and stay logged in.
        const auto *stop = dynamic_cast<LOCTradeCommandUnitBase *>(command);
        if (!stop || !stop->failedAccounts.isEmpty()) {
            self->m_services.panels.message(nullptr, QMessageBox::Critical, tr("用户退出"), tr("退出失败！"));
            return;
        }
        self->clearAccounts();
        self->m_hooks.loggedOut();
    });
}
