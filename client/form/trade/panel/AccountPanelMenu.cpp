/*
 * Builds the account panel's full context menu once and then, for each opening, decides which
 * actions to offer. menuFor either shows and hides actions of that one menu by the account's
 * state, or gathers a few of them in a short-lived menu. Both kinds of menu share the same QAction
 * objects, so visibility set for one opening carries over to the next unless it is set again.
 */
#include "form/trade/panel/AccountPanelMenu.h"

#include "form/trade/panel/AccountPanelActions.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

AccountPanelMenu::AccountPanelMenu(QWidget *parent, AccountPanelActions *actions)
    : QObject(parent)
    , m_panel(parent)
{
    m_contextMenu = new QMenu(parent);
    // Says why the stored accounts are not listed, where the trader looks
    // for them; no action.
    m_actionNotLoaded = new QAction(this);
    m_actionNotLoaded->setEnabled(false);
    m_actionNotLoaded->setVisible(false);
    m_contextMenu->addAction(m_actionNotLoaded);
    m_actionConfirm = m_contextMenu->addAction(tr("确认核算单"), actions, &AccountPanelActions::confirmSettlement);
    m_contextMenu->addAction(tr("启动所有账户"), actions, &AccountPanelActions::startAllAccounts);
    m_contextMenu->addAction(tr("批量确认核算"), actions, &AccountPanelActions::batchConfirmSettlement);
    m_actionHistory = m_contextMenu->addAction(tr("查询历史结算"), actions, &AccountPanelActions::querySettlementHistory);
    m_contextMenu->addSeparator();
    m_actionStart = m_contextMenu->addAction(tr("启动账户"), actions, &AccountPanelActions::startAccount);
    m_actionStop = m_contextMenu->addAction(tr("停止账户"), actions, &AccountPanelActions::stopAccount);
    m_contextMenu->addSeparator();
    m_actionReport = m_contextMenu->addAction(tr("账户分析报告"), actions, &AccountPanelActions::showAccountReport);
    m_actionAdd = m_contextMenu->addAction(tr("新增账户"), actions, &AccountPanelActions::addAccount);
    m_contextMenu->addAction(tr("修改倍率"), actions, &AccountPanelActions::editRatio);
    m_contextMenu->addAction(tr("修改账户"), actions, &AccountPanelActions::modifyAccount);
    m_contextMenu->addAction(tr("删除账户"), actions, &AccountPanelActions::deleteAccount);
}

void AccountPanelMenu::setNotLoaded(const QString &line)
{
    m_actionNotLoaded->setText(line);
}

QMenu *AccountPanelMenu::temporaryMenu(std::initializer_list<QAction *> actions)
{
    m_temporaryMenu = new QMenu(m_panel);
    for (QAction *action : actions) {
        m_temporaryMenu->addAction(action);
        // An earlier menuFor call may have hidden these for the full menu; only the not-loaded
        // line keeps the visibility menuFor gave it.
        if (action != m_actionNotLoaded)
            action->setVisible(true);
    }
    return m_temporaryMenu;
}

QMenu *AccountPanelMenu::menuFor(TraderData *account, int loginMode)
{
    // Deleting the previous temporary menu leaves its actions alive: they belong to m_contextMenu
    // or to this object, and a QMenu does not own actions merely added to it.
    delete m_temporaryMenu;
    m_temporaryMenu = nullptr;
    // Set before the cases split, so both kinds of menu follow the text last given to
    // setNotLoaded; an empty text hides the line.
    m_actionNotLoaded->setVisible(!m_actionNotLoaded->text().isEmpty());
    if (loginMode == 1) {
        if (!account || account->status != TraderStatus_Normal)
            return nullptr;
        return temporaryMenu({m_actionReport, m_actionHistory});
    }
    if (!account)
        return temporaryMenu({m_actionNotLoaded, m_actionAdd});
    // Each action that depends on the state gets a value here, so nothing is left over from the
    // account clicked before. A state that is neither Normal nor changeable keeps both start and
    // stop.
    m_actionStart->setVisible(true);
    m_actionStop->setVisible(true);
    m_actionConfirm->setVisible(false);
    m_actionReport->setVisible(false);
    m_actionHistory->setVisible(false);
    m_actionAdd->setVisible(true);
    if (account->status == TraderStatus_Normal) {
        m_actionConfirm->setVisible(account->settlementUnconfirmed);
        m_actionStart->setVisible(false);
        m_actionReport->setVisible(true);
        m_actionHistory->setVisible(true);
    } else if (AccountPanelActions::changeable(account->status)) {
        m_actionStop->setVisible(false);
    }
    return m_contextMenu;
}
