#pragma once

#include <QString>

#include <functional>

class CondOrderDialogServices;
class QMenu;
class QWidget;

// What the tabs of the conditional-order list show the trader beside their
// tables: a refusal, a Yes/No question, the context menu at the cursor, and
// the parent and engines of the dialogs they open. Tests answer the boxes
// through the list's services. GUI thread.
class CondOrderListBoxes
{
public:
    // A Yes/No question; true on Yes. Empty: a modal box.
    using Confirmation = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;

    // The services must outlive the boxes (the list holds both).
    CondOrderListBoxes(QWidget *parent, const CondOrderDialogServices &services, Confirmation confirmation);

    void refuse(const QString &title, const QString &text) const;
    bool confirm(const QString &title, const QString &text) const;
    // A pause leaves the working orders at the broker: the trader says so
    // first.
    bool confirmPause() const;
    // Opens the menu at the cursor.
    static void openMenu(QMenu *menu);

    QWidget *dialogParent() const;
    const CondOrderDialogServices &dialogServices() const;

private:
    QWidget *const m_parent;
    const CondOrderDialogServices &m_services;
    const Confirmation m_confirmation;
};
