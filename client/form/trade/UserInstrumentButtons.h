#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class MarketInstrumentManager;
class QAction;
class QMenu;
class QPushButton;
class QWidget;

// The standard entry's two buttons of the trader's own instruments: the one
// that adds the current instrument to the list or removes it ("添加自选",
// "移除自选"), and "自选合约..." with a menu of the list, whose entries carry
// their id as text and data; entries are made as needed, kept, and emptied
// and hidden when the list is shorter. GUI thread.
class UserInstrumentButtons : public QObject
{
    Q_OBJECT

public:
    // newEntry connects each menu entry made to what a choice does.
    UserInstrumentButtons(QPushButton *toggle, QPushButton *list, MarketInstrumentManager *instruments,
                          QWidget *menuParent, std::function<void(QAction *entry)> newEntry);

    // The toggle button for the current instrument (empty: none); an option
    // is never added.
    void refresh(const QString &instrumentId, bool option);

private:
    void toggle();
    void showMenu();

    QPushButton *m_toggle;
    MarketInstrumentManager *m_instruments;
    QMenu *m_menu;
    QList<QAction *> m_entries;
    std::function<void(QAction *)> m_newEntry;
    QString m_instrumentId;
};
