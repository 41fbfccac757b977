/*
 * Puts the list's messages, questions and context menus before the trader on behalf of its tabs.
 * Refusals go through the dialog services, questions through the confirmation given at
 * construction or else a modal box.
 */
#include "localCondOrder/CondOrderListBoxes.h"

#include "localCondOrder/CondOrderDialogServices.h"

#include <QCursor>
#include <QMenu>
#include <QMessageBox>

#include <utility>

CondOrderListBoxes::CondOrderListBoxes(QWidget *parent, const CondOrderDialogServices &services,
                                       Confirmation confirmation)
    : m_parent(parent), m_services(services), m_confirmation(std::move(confirmation))
{
}

void CondOrderListBoxes::refuse(const QString &title, const QString &text) const
{
    m_services.message(m_parent, QMessageBox::Critical, title, text);
}

bool CondOrderListBoxes::confirm(const QString &title, const QString &text) const
{
    if (m_confirmation)
        return m_confirmation(m_parent, title, text);
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    // Closing the box by Escape counts as No, so an action goes ahead only on an explicit Yes.
    return box.exec() == QMessageBox::Yes;
}

bool CondOrderListBoxes::confirmPause() const
{
    return confirm(QStringLiteral("暂停"), QStringLiteral("暂停操作不会进行撤单，需要手动处理委托，是否继续暂停?"));
}

void CondOrderListBoxes::openMenu(QMenu *menu)
{
    // The result is dropped because the chosen entry reaches its tab through the action's
    // triggered signal.
    menu->exec(QCursor::pos());
}

QWidget *CondOrderListBoxes::dialogParent() const
{
    return m_parent;
}

const CondOrderDialogServices &CondOrderListBoxes::dialogServices() const
{
    return m_services;
}
