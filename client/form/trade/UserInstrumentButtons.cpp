/*
 * Runs one button that adds the current instrument to the custom list or removes it, and another
 * that pops up that list as a menu. refresh stores the instrument and writes a status to the
 * toggle button as a dynamic property: 1 listed, 0 not listed or an option, -1 no instrument.
 * toggle acts on that status and then refreshes, so refresh has to run whenever the instrument
 * changes.
 */
#include "form/trade/UserInstrumentButtons.h"

#include "manager/market/MarketInstrumentManager.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPushButton>

namespace {

const char kUserInstrumentStatus[] = "userinstrumentstatus";

} // namespace

UserInstrumentButtons::UserInstrumentButtons(QPushButton *toggle, QPushButton *list,
                                             MarketInstrumentManager *instruments, QWidget *menuParent,
                                             std::function<void(QAction *entry)> newEntry)
    : QObject(menuParent)
    , m_toggle(toggle)
    , m_instruments(instruments)
    , m_menu(new QMenu(menuParent))
    , m_newEntry(std::move(newEntry))
{
    connect(list, &QPushButton::clicked, this, &UserInstrumentButtons::showMenu);
    connect(toggle, &QPushButton::clicked, this, &UserInstrumentButtons::toggle);
}

void UserInstrumentButtons::refresh(const QString &instrumentId, bool option)
{
    m_instrumentId = instrumentId;
    if (instrumentId.isEmpty() || option) {
        m_toggle->setText(QStringLiteral("—"));
        // An option has status 0 like an unlisted instrument, so disabling the button is what
        // keeps a click from adding it.
        m_toggle->setEnabled(false);
        m_toggle->setProperty(kUserInstrumentStatus, instrumentId.isEmpty() ? -1 : 0);
        return;
    }
    m_toggle->setEnabled(true);
    const bool custom = m_instruments->customInstruments().contains(instrumentId);
    m_toggle->setText(custom ? tr("移除自选") : tr("添加自选"));
    m_toggle->setProperty(kUserInstrumentStatus, custom ? 1 : 0);
}

void UserInstrumentButtons::toggle()
{
    const int status = m_toggle->property(kUserInstrumentStatus).toInt();
    if (status == 1)
        m_instruments->removeCustomInstrument(m_instrumentId);
    else if (status == 0 && !m_instrumentId.isEmpty())
        m_instruments->addCustomInstrument(m_instrumentId);
    // Reads the list again, so the button shows what the manager now holds and not what the click
    // intended.
    refresh(m_instrumentId, false);
}

void UserInstrumentButtons::showMenu()
{
    const QList<InstrumentModel> custom = m_instruments->getCustomInstruments();
    // Actions are kept and reused, so newEntry runs once for each one created and not at each
    // popup.
    while (m_entries.size() < custom.size()) {
        m_entries.append(m_menu->addAction(QString()));
        m_newEntry(m_entries.last());
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        QAction *entry = m_entries.at(i);
        // If the list shrinks from 5 to 3, actions 3 and 4 get an empty id here and are cleared,
        // hidden and disabled.
        const QString id = i < custom.size() ? custom.at(i).instrumentID : QString();
        entry->setText(id);
        entry->setData(id.isEmpty() ? QVariant() : QVariant(id));
        entry->setVisible(!id.isEmpty());
        entry->setEnabled(!id.isEmpty());
    }
    m_menu->popup(QCursor::pos());
}
