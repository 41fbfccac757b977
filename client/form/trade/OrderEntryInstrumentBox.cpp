/*
 * Turns what is typed, completed or picked elsewhere into an instrument change, checked against a
 * list of ids copied once in the constructor. Text from the box goes through editingFinished() to
 * the typed hook, while picks from other views and the menu meet in pick() and go to the picked
 * hook.
 */
#include "form/trade/OrderEntryInstrumentBox.h"

#include "form/trade/UserInstrumentButtons.h"
#include "manager/market/MarketInstrumentManager.h"

#include <QAction>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>

OrderEntryInstrumentBox::OrderEntryInstrumentBox(const Controls &controls, MarketInstrumentManager *instruments,
                                                 QWidget *owner, Hooks hooks)
    : m_controls(controls)
    , m_owner(owner)
    , m_hooks(std::move(hooks))
{
    QLineEdit *edit = m_controls.edit;
    QObject::connect(m_controls.lock, &QPushButton::toggled, edit, [edit](bool locked) { edit->setEnabled(!locked); });
    m_userButtons = new UserInstrumentButtons(m_controls.userToggle, m_controls.userList, instruments, owner,
                                              m_hooks.newMenuEntry);

    m_ids = instruments->instruments().keys();
    auto *completer = new QCompleter(m_ids, owner);
    edit->setCompleter(completer);
    // A chosen completion takes effect at once, without Enter or a loss of focus, so the typed
    // hook may get the same id again when editing ends.
    QObject::connect(completer, qOverload<const QString &>(&QCompleter::activated), &m_receiver,
                     [this] { editingFinished(); });
    QObject::connect(edit, &QLineEdit::editingFinished, &m_receiver, [this] { editingFinished(); });
}

OrderEntryInstrumentBox::~OrderEntryInstrumentBox() = default;

bool OrderEntryInstrumentBox::locked() const
{
    // The edit's enabled state is the lock, so whatever disables the edit also makes pick()
    // refuse.
    return !m_controls.edit->isEnabled();
}

bool OrderEntryInstrumentBox::lists(const QString &id) const
{
    return m_ids.contains(id);
}

void OrderEntryInstrumentBox::show(const QString &id)
{
    m_controls.edit->setText(id);
}

void OrderEntryInstrumentBox::clear()
{
    m_controls.edit->clear();
}

void OrderEntryInstrumentBox::refreshUserButtons(const QString &id, bool option)
{
    m_userButtons->refresh(id, option);
}

void OrderEntryInstrumentBox::editingFinished()
{
    const QString text = m_controls.edit->text();
    if (text.isEmpty())
        return;
    if (lists(text)) {
        m_hooks.typed(text);
        return;
    }
    // Put back before the message opens: a message box can take the focus and end the editing
    // again, and by then the refused text must be gone.
    m_controls.edit->setText(m_hooks.currentId());
    m_hooks.showMessage(QMessageBox::Information, tr("合约输入错误"), tr("输入的合约: %1 不存在").arg(text));
}

void OrderEntryInstrumentBox::pickFromView(const QString &id)
{
    if (!m_owner->isVisible())
        return;
    // Clears a minimised state, and a maximised or full-screen one with it. The window comes
    // forward even when pick() then refuses the id.
    m_owner->setWindowState(Qt::WindowNoState);
    m_owner->raise();
    pick(id);
}

void OrderEntryInstrumentBox::pickFromMenu(const QAction *entry)
{
    if (!entry)
        return;
    const QString id = entry->data().toString();
    if (!id.isEmpty())
        pick(id);
}

void OrderEntryInstrumentBox::pick(const QString &id)
{
    if (locked() || id == m_hooks.currentId() || !lists(id))
        return;
    // setText() does not emit editingFinished, so a pick reaches the picked hook without also
    // calling the typed one.
    show(id);
    m_hooks.picked(id);
}
