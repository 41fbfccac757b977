#pragma once

#include "model/TraderDataManagerTypes.h"

#include <QObject>
#include <QString>

#include <initializer_list>

class AccountPanelActions;
class QAction;
class QMenu;
class QWidget;

// The account panel's context menu: which of the actions the row under the
// click offers, by the kind of login and the account's state, and, while
// the stored accounts are not read, a first line saying why. GUI thread
// only.
class AccountPanelMenu : public QObject
{
    Q_OBJECT

public:
    using TraderData = TraderDataManagerTypes::TraderData;

    // parent: the panel, parent of the menus.
    AccountPanelMenu(QWidget *parent, AccountPanelActions *actions);

    // The menu for a row's account (null: for no row) in a login of that
    // mode; null when nothing is offered. A menu built for the one case is
    // valid until the next call.
    QMenu *menuFor(TraderData *account, int loginMode);
    // Why the stored accounts are not listed (with the not-loaded mark);
    // empty once they are read.
    void setNotLoaded(const QString &line);
    QMenu *fullMenu() const { return m_contextMenu; }

private:
    // A menu of its own holding those actions, for the cases that offer
    // only a few.
    QMenu *temporaryMenu(std::initializer_list<QAction *> actions);

    QWidget *m_panel;
    QMenu *m_contextMenu = nullptr;
    QMenu *m_temporaryMenu = nullptr;
    QAction *m_actionStart = nullptr;
    QAction *m_actionStop = nullptr;
    QAction *m_actionAdd = nullptr;
    QAction *m_actionReport = nullptr;
    QAction *m_actionConfirm = nullptr;
    QAction *m_actionHistory = nullptr;
    QAction *m_actionNotLoaded = nullptr;
};
