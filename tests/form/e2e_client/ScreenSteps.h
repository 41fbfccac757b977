#pragma once

#include <QRect>
#include <QString>

class MainForm;
class NormalInputWidget;
class QTabWidget;
class QTableWidget;
class SimulatorProcess;

// The client run's steps on what the trader reads: the rows of refused
// orders in "委托" with their reasons, the log view's message column, the
// floating trading window and the click-price window on the screen at the
// main window's default size and at 1920x1080. With
// VK_CLIENT_RUN_SCREENSHOTS naming a folder, each step saves the screen
// there.
class ScreenSteps
{
public:
    // The orders the steps send to the front, all refused.
    static constexpr int kOrdersSent = 2;

    ScreenSteps(MainForm &form, const SimulatorProcess &sim);

    // An order the broker refuses with its error answer alone, and one the
    // exchange refuses after the broker took it, each sent with "快捷下单"
    // from the order entry: each has its row in "委托" with its reason, which
    // the log view shows in its message column.
    void refusedOrdersShowTheirReasons(NormalInputWidget *entry);
    // At each main window size, the floating trading window, hidden and
    // shown again, opens readable (nothing scrolls sideways) clear of the
    // quote list, and beside the charts; "点价下单" opens a click-price window
    // with its cancel buttons on the screen.
    void windowsFitTheScreen();

private:
    void sendRefusedOrder(NormalInputWidget *entry, const QString &control, const QString &status);
    void checkLogViewShows(const QString &text);
    void openClickPriceWindow(const QString &size);
    QTableWidget *ordersTable() const;
    static void showTab(QTabWidget *tabs, const QString &caption);
    QRect quoteListArea() const;
    QRect chartsArea() const;
    // The screen, saved under that name where screenshots are asked for.
    void shoot(const QString &name) const;

    MainForm &form;
    const SimulatorProcess &sim;
};
