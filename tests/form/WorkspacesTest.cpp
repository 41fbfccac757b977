/*
 * Drives a Workspaces object inside a plain window through its tab widget and checks that three
 * views of its state agree: the tab titles, the keys of workspaceMap and currentWorkspaceName. The
 * fixture points the data folder at a temporary one before the first start, so a restart can save,
 * destroy the window and build a new one from the same settings. Hooks answer the close question
 * and the rename prompt at once, as a real dialog would block the test. Menus and deferred deletes
 * need an event loop or an explicit delivery, which the tests supply themselves.
 */
#include "form/Workspaces.h"

#include "form/DragTabWidget.h"
#include "form/NavigationForm.h"
#include "form/market/BaseDockForm.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"
#include "util/PooledTask.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A main window with its workspaces over a temporary Settings.ini; the close
// question and the rename dialog are replaced.
class WorkspacesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DataDirectory::setPath(dir.path());
        // Answers yes at once, so closeTab() in a test goes through without a dialog that waits.
        DragTabWidget::setConfirmBox([](QWidget *, const QString &, const QString &) { return true; });
        start();
    }

    void TearDown() override
    {
        // The window goes first, while the data path and the hooks its pages may use are still in
        // place; pool jobs are then waited for before the path is taken away.
        window.reset();
        PooledTask::waitForDone();
        DragTabWidget::setConfirmBox(nullptr);
        // These settings are static and outlive the fixture, so they are put back for the next
        // test in the same process.
        MarketDockForm::setNavigationFactory(nullptr);
        MarketDockForm::resetDockingFlags();
        DataDirectory::setPath(QString());
    }

    // A start of the client: the saved workspaces come back.
    void start()
    {
        // Each start replaces the window and the raw workspaces pointer, so a page or tab pointer
        // taken before restart() must not be used after it.
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        workspaces = new Workspaces(window.get());
        // Tests compute click positions from tab rectangles and the widget's width, so the tabs
        // get a definite size here.
        workspaces->workspaceTabs->setGeometry(0, 0, 1200, 800);
        // Set before the workspaces are restored. It reads newTitle when called, and returning
        // true means the user accepted the title.
        workspaces->renamePrompt = [this](QWidget *, QString *title) {
            *title = newTitle;
            return true;
        };
        workspaces->restoreWorkspaces();
        window->show();
    }

    void restart()
    {
        // Saving needs the living workspaces, so it comes before the window is destroyed; the old
        // window is gone before the new one reads the settings.
        workspaces->saveWorkspaces();
        window.reset();
        start();
    }

    // Finds the button by its caption on each call, because a restart replaces it. Null when there
    // is none.
    QPushButton *plus() const
    {
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->text() == "+")
                return button;
        return nullptr;
    }

    // Titles in the order of the tabs, unlike workspaceMap.keys(), which comes sorted by name.
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs()->count(); ++i)
            texts << tabs()->tabText(i);
        return texts;
    }

    DragTabWidget *tabs() const { return workspaces->workspaceTabs; }

    // Right click in the tab widget at the tab's place, beside the "+" button.
    void rightClickTab(int index)
    {
        // tabRect() is in the tab bar's coordinates while the signal carries the tab widget's, and
        // the "+" button shifts the bar to the right. With a button 30 wide, a tab centre at (50,
        // 12) becomes (80, 12).
        const QPoint onTab = tabs()->tabBar()->tabRect(index).center() + QPoint(plus()->width(), 0);
        // The handler runs inside this emit, so a menu it opens keeps the call from returning
        // until the menu closes.
        emit tabs()->customContextMenuRequested(onTab);
    }

    // Declared before the window, so the folder is destroyed after it.
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    Workspaces *workspaces = nullptr;
    QString newTitle = "螺纹";
};

TEST_F(WorkspacesTest, FirstStartHasTheFixedMainWorkspaceWithNavigation)
{
    EXPECT_EQ(tabTexts(), QStringList{"主工作区"});
    EXPECT_EQ(workspaces->workspaceMap.keys(), QStringList{"主工作区"});
    EXPECT_EQ(workspaces->currentWorkspaceName, "主工作区");
    // No button on the right side means that the tab cannot be closed by the user.
    EXPECT_EQ(tabs()->tabBar()->tabButton(0, QTabBar::RightSide), nullptr);
    BaseDockForm *dock = workspaces->workspaceMap.value("主工作区")->dock("workSpace0");
    ASSERT_NE(dock, nullptr);
    EXPECT_NE(qobject_cast<NavigationForm *>(dock->form), nullptr);
    // No menu on the main workspace: a menu would wait for the user here.
    QTimer guard;
    bool menuShown = false;
    // If a menu did open, its own event loop would fire this timer, which notes the menu and
    // closes it, so the test fails instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    guard.start(20);
    rightClickTab(0);
    EXPECT_FALSE(menuShown);
}

TEST_F(WorkspacesTest, PlusTakesTheLowestFreeNumber)
{
    plus()->click();
    plus()->click();
    EXPECT_EQ(tabTexts(), (QStringList{"主工作区", "工作区1", "工作区2"}));
    EXPECT_EQ(tabs()->currentIndex(), 2);
    QPointer<MarketDockForm> first = workspaces->workspaceMap.value("工作区1");
    tabs()->closeTab(1);
    // The closed page is deleted through a posted event; without an event loop it has to be
    // delivered by hand before the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(workspaces->workspaceMap.keys(), (QStringList{"主工作区", "工作区2"}));
    // Numbers 1 and 2 were given and 1 was closed, so the next is 1 again and not 3. Its tab goes
    // to the end, while the map sorts it before "工作区2".
    plus()->click();
    EXPECT_EQ(tabTexts(), (QStringList{"主工作区", "工作区2", "工作区1"}));
    EXPECT_EQ(workspaces->workspaceMap.keys(), (QStringList{"主工作区", "工作区1", "工作区2"}));
}

TEST_F(WorkspacesTest, RestartBringsTheWorkspacesBackInNameOrder)
{
    // Names sort as text: "工作区10" comes before "工作区2" because '1' is less than '2', the reverse of
    // the order they are added in here.
    workspaces->addWorkspace("工作区2");
    workspaces->addWorkspace("工作区10");
    restart();
    EXPECT_EQ(tabTexts(), (QStringList{"主工作区", "工作区10", "工作区2"}));
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(workspaces->currentWorkspaceName, "主工作区");
    EXPECT_EQ(tabs()->tabBar()->tabButton(0, QTabBar::RightSide), nullptr);
    EXPECT_NE(tabs()->tabBar()->tabButton(1, QTabBar::RightSide), nullptr);
    QSettings settings(dir.filePath("Settings.ini"), QSettings::IniFormat);
    // Without a codec Qt 5 reads the raw characters of an ini file as Latin-1, and the Chinese
    // names would not match.
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    EXPECT_EQ(settings.value("mainWindow/WorkSpaceList").toStringList(),
              (QStringList{"主工作区", "工作区10", "工作区2"}));
}

TEST_F(WorkspacesTest, RenameChangesTheTitleNotTheName)
{
    plus()->click();
    // Leaves the new tab, so the later check of the current name proves that the right click
    // itself selected the tab.
    tabs()->setCurrentIndex(0);
    // The user chooses "重命名" in the menu of the tab.
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() == workspaces->workspaceMenu) {
            // Closing the menu ends the wait inside rightClickTab(), which trigger() alone would
            // not do; the first action then runs renamePrompt.
            workspaces->workspaceMenu->close();
            workspaces->workspaceMenu->actions().first()->trigger();
        }
    });
    chooser.start(20);
    rightClickTab(1);
    chooser.stop();
    EXPECT_EQ(workspaces->currentWorkspaceName, "工作区1");
    EXPECT_EQ(workspaces->workspaceMap.value("工作区1")->windowTitle(), "螺纹");
    EXPECT_EQ(tabTexts(), (QStringList{"主工作区", "螺纹"}));
    restart();
    EXPECT_EQ(tabTexts(), (QStringList{"主工作区", "螺纹"}));
    // The key stays "工作区1" over the restart, and the new title is restored beside it.
    EXPECT_EQ(workspaces->workspaceMap.keys(), (QStringList{"主工作区", "工作区1"}));
}

TEST_F(WorkspacesTest, RightClickBesideTheTabsDoesNothing)
{
    plus()->click();
    workspaces->currentWorkspaceName = "工作区1";
    // Five pixels from the right edge of the 1200 pixel wide widget, far beyond its two tabs.
    emit tabs()->customContextMenuRequested(QPoint(tabs()->width() - 5, 5));
    EXPECT_EQ(workspaces->currentWorkspaceName, "工作区1");
    EXPECT_EQ(tabs()->currentIndex(), 1);
}

TEST_F(WorkspacesTest, InstrumentsGoToTheCurrentWorkspaceWhileItExists)
{
    QStringList toTradingWindow;
    workspaces->inputOrderForm = [&](QString instrumentID, int) { toTradingWindow << instrumentID; };
    // An empty name asks for the lowest free number, here "工作区1".
    MarketDockForm *page = workspaces->addWorkspace(QString());
    ASSERT_TRUE(waitFor([&] { return page->isReady; }));
    EXPECT_EQ(workspaces->currentWorkspaceName, "工作区1");
    workspaces->linkInstrument("rb2601");
    EXPECT_EQ(toTradingWindow, QStringList{"rb2601"});

    // Floated out and closed by its own button: the name stays current but
    // the instruments are dropped.
    tabs()->popOutPage(page);
    // Popped out, the page has the floating window as its parent; the QPointer shows when that
    // window is really deleted.
    QPointer<QWidget> floating = page->parentWidget();
    floating->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(floating.isNull());
    EXPECT_FALSE(workspaces->workspaceMap.contains("工作区1"));
    EXPECT_EQ(workspaces->currentWorkspaceName, "工作区1");
    workspaces->linkInstrument("rb2605");
    workspaces->selectInstrument("rb2605");
    // Still the one entry from before: neither linkInstrument() nor selectInstrument() passed
    // "rb2605" on.
    EXPECT_EQ(toTradingWindow, QStringList{"rb2601"});
}

TEST_F(WorkspacesTest, PageChangesFollowTheTabs)
{
    plus()->click();
    tabs()->setCurrentIndex(0);
    EXPECT_EQ(workspaces->currentWorkspaceName, "主工作区");
    // Emitted by hand, as when the page gets the focus: the current name follows the name in the
    // signal.
    emit workspaces->workspaceMap.value("工作区1")->focused("工作区1");
    EXPECT_EQ(workspaces->currentWorkspaceName, "工作区1");
}

} // namespace
