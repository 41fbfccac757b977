#pragma once

#include "form/market/MarketDockForm.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class DragTabWidget;
class QMenu;
class QPushButton;

// The main window's side of its workspaces: the pages (MarketDockForm) in the
// tabs of workspaceTabs, the fixed main workspace "主工作区", new ones from
// the "+" button, renaming from the tab menu, forgetting a page when it is
// destroyed, the saved list "mainWindow/WorkSpaceList" in Settings.ini, the
// workspace the user works in and the instruments routed to it. The main
// window places workspaceTabs in its layout and connects its quote list and
// trading window to linkInstrument and selectInstrument. Installs the shell's
// navigation pane for the workspaces' empty docks. GUI thread only.
class Workspaces : public QObject
{
    Q_OBJECT

public:
    static const QString mainWorkspaceName;

    // Asks for a workspace's new title; false when the user cancelled. The
    // dialog is modal, so tests replace it.
    using RenamePrompt = std::function<bool(QWidget *parent, QString *title)>;

    // The tab widget and the "+" button are children of mainWindow.
    explicit Workspaces(QWidget *mainWindow);
    ~Workspaces() override;

    MarketDockForm *addWorkspace(QString name);
    // At start: the saved workspaces, or the main workspace alone.
    void restoreWorkspaces();
    // At close: the list and every page's layout, floating pages included.
    void saveWorkspaces();

    // The instrument chosen in the main quote list / asked for by the trading
    // window, for the current workspace; dropped while it is gone.
    void linkInstrument(const QString &instrumentID);
    void selectInstrument(const QString &instrumentID);

    QMap<QString, MarketDockForm *> workspaceMap;
    QString currentWorkspaceName;
    DragTabWidget *workspaceTabs;
    QMenu *workspaceMenu;
    // Set while the main window is torn down: destroyed pages then leave the
    // map alone.
    bool isClosing = false;
    // Given to every new page (the trading window's order entry).
    MarketDockForm::TradingWindowLink inputOrderForm;
    RenamePrompt renamePrompt;

private:
    void slotWorkspaceDestroyed(const QString &name);
    void onContextMenu(const QPoint &pos);
    void rename();

    QWidget *mainWindow;
    QPushButton *addButton;
};
