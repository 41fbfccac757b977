#pragma once

#include <QCoreApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>

#include <functional>

class MarketInstrumentManager;
class QAction;
class QLineEdit;
class QPushButton;
class QWidget;
class UserInstrumentButtons;

// Where the standard order entry's instrument comes from: the instrument
// box with its completer over every listed id, the lock that holds the
// instrument against every other view, the trader's own instruments, and
// the picks of the other views (positions, orders, trades, the quote and
// own-instrument lists), which bring the entry forward. An id no list
// holds is refused. GUI thread.
class OrderEntryInstrumentBox
{
    Q_DECLARE_TR_FUNCTIONS(OrderEntryInstrumentBox)

public:
    using ShowMessage = std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;

    struct Controls
    {
        QLineEdit *edit = nullptr;
        QPushButton *lock = nullptr;
        // "添加自选"/"移除自选" and "自选合约...".
        QPushButton *userToggle = nullptr;
        QPushButton *userList = nullptr;
    };

    struct Hooks
    {
        // The id of the instrument the entry is on.
        std::function<QString()> currentId;
        // A listed id typed or completed in the box: the entry loads it.
        std::function<void(const QString &id)> typed;
        // A listed id another view or the own-instrument menu picked: the
        // entry loads it with a volume of 1.
        std::function<void(const QString &id)> picked;
        // Connects an entry of the own-instrument menu made now.
        std::function<void(QAction *entry)> newMenuEntry;
        // The entry's message box, which tests replace.
        const ShowMessage &showMessage;
    };

    // owner: the entry, brought forward by a pick and the menu's parent.
    OrderEntryInstrumentBox(const Controls &controls, MarketInstrumentManager *instruments, QWidget *owner,
                            Hooks hooks);
    ~OrderEntryInstrumentBox();

    // Locked: the box is closed and no view changes the instrument.
    bool locked() const;
    // Whether the instrument table listed the id when the entry was made.
    bool lists(const QString &id) const;
    void show(const QString &id);
    void clear();
    // The own-instrument toggle for the current instrument (empty: none);
    // an option is never added.
    void refreshUserButtons(const QString &id, bool option);

    // Another view picked the id: the entry comes forward and takes it
    // unless it is locked, on it already or the id is not listed.
    void pickFromView(const QString &id);
    // An entry of the own-instrument menu was chosen.
    void pickFromMenu(const QAction *entry);

private:
    void pick(const QString &id);
    void editingFinished();

    const Controls m_controls;
    QWidget *const m_owner;
    const Hooks m_hooks;
    QStringList m_ids;
    UserInstrumentButtons *m_userButtons = nullptr;
    // The context of the controls' connections, gone first.
    QObject m_receiver;
};
