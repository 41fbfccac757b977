/*
 * Runs a whole docking workspace and checks three views of it against each other: dockNames with
 * the order of the docks, dockEntries with what is stored for each, and the panes and charts on
 * screen. Tests act by emitting the signals a pane or dock would send and by triggering toolbar
 * actions, which work on the focused dock. Entries are keyed by names such as workSpace0 and
 * written to Settings.ini in a temporary directory, so a second workspace of the same title can be
 * built from them. The docking flags, failure box, navigation factory and data directory are
 * process-wide and are put back after use.
 */
#include "form/market/MarketDockForm.h"

#include "form/market/BaseDockForm.h"
#include "form/market/NavigationPlaceholder.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "MarketReferenceData.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"
#include "util/PooledTask.h"

#include <qtadvanceddocking/DockManager.h>

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown workspace over a temporary Settings.ini, with its failure box
// recorded; the docking library's global flags are put back afterwards.
class MarketDockFormTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { installMarketTestData(); }

    // The directory and the box are set before the workspace is made, because restoreLayout
    // already reads Settings.ini. Recording the box in place of showing it keeps a refusal from
    // stopping the test at a dialog.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DataDirectory::setPath(dir.path());
        MarketDockForm::setCriticalBox([this](QWidget *, const QString &title, const QString &text) {
            boxes << title + ":" + text;
        });
        workspace = makeWorkspace();
    }

    // The workspace goes first, while the box, flags and directory it may use are still in place.
    void TearDown() override
    {
        workspace.reset();
        // The chart windows' loads fail at once without a market server; they
        // end while the application object still exists.
        PooledTask::waitForDone();
        MarketDockForm::setCriticalBox(nullptr);
        MarketDockForm::resetDockingFlags();
        DataDirectory::setPath(QString());
    }

    // The title doubles as the settings key, so a workspace made here a second time finds what the
    // first one saved. With createDefault set, the saved docks are passed over for a single
    // navigation dock.
    static std::unique_ptr<MarketDockForm> makeWorkspace(bool createDefault = false)
    {
        auto form = std::make_unique<MarketDockForm>("主工作区", nullptr);
        form->restoreLayout(createDefault);
        form->resize(1200, 800);
        form->show();
        return form;
    }

    BaseDockForm *dock(const QString &name) const { return workspace->dock(name); }

    // Asks through the pane's own signal, as a user's split would; the new dock takes the lowest
    // free name.
    void split(const QString &name, Qt::Orientation orientation = Qt::Horizontal)
    {
        emit dock(name)->form->openWidget(orientation);
    }

    // The dock as a futures list whose table chose the instrument, focused.
    QuoteForm *quoteDock(const QString &name, const QString &instrument)
    {
        emit dock(name)->form->changeWidget(StackedWidgetShowType_FuturesQuote);
        // Toolbar actions go to the focused dock, so a test that triggers one after quoteDock()
        // reaches this pane.
        workspace->dockManager->setDockWidgetFocused(dock(name));
        // Written straight into the entry in place of a click in the table. The brackets would add
        // an entry for an unknown name, so the dock must exist.
        workspace->dockEntries[name].InstrumentID = instrument;
        return workspace->dockEntries[name].form;
    }

    // Declared before the workspace, so the directory is removed after it.
    QTemporaryDir dir;
    QStringList boxes;
    std::unique_ptr<MarketDockForm> workspace;
};

TEST_F(MarketDockFormTest, NinthDockMadeTenthRefused)
{
    EXPECT_EQ(workspace->dockNames, QStringList{"workSpace0"});
    EXPECT_EQ(workspace->windowTitle(), "主工作区");
    EXPECT_EQ(dock("workSpace0")->windowTitle(), "导航");
    EXPECT_NE(qobject_cast<NavigationPlaceholder *>(dock("workSpace0")->form), nullptr);
    // Eight splits on top of the first dock make nine; each one splits the newest dock, and odd
    // steps go horizontally, even ones vertically.
    for (int i = 1; i < 9; ++i)
        split(QStringLiteral("workSpace%1").arg(i - 1), i % 2 ? Qt::Horizontal : Qt::Vertical);
    EXPECT_EQ(workspace->dockNames.size(), 9);
    EXPECT_TRUE(boxes.isEmpty());
    split("workSpace8");
    EXPECT_EQ(boxes, QStringList{"错误:最多创建9个窗口"});
    EXPECT_EQ(workspace->dockNames.size(), 9);
    // The docking library's own map is counted too, so a refused dock may not linger there without
    // an entry.
    EXPECT_EQ(workspace->dockManager->dockWidgetsMap().size(), 9);
}

TEST_F(MarketDockFormTest, LowestFreeNameReusedAndLastDockBecomesNavigation)
{
    split("workSpace0");
    split("workSpace1");
    dock("workSpace1")->closeDockWidget();
    EXPECT_EQ(workspace->dockNames, (QStringList{"workSpace0", "workSpace2"}));
    split("workSpace2", Qt::Vertical);
    // Docks 0, 1 and 2 existed and 1 was closed, so 1 is the lowest free number. The reused name
    // goes to the end, as dockNames keeps the order of creation.
    EXPECT_EQ(workspace->dockNames, (QStringList{"workSpace0", "workSpace2", "workSpace1"}));

    for (const QString &name : QStringList{"workSpace0", "workSpace1", "workSpace2"})
        dock(name)->closeDockWidget();
    // The last dock closed was workSpace2, yet what remains is workSpace0: a fresh navigation dock
    // takes its place, because a workspace may not be left empty.
    EXPECT_EQ(workspace->dockNames, QStringList{"workSpace0"});
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").WidgetType, StackedWidgetShowType_Navigation);
    ASSERT_NE(dock("workSpace0"), nullptr);
    EXPECT_NE(qobject_cast<NavigationPlaceholder *>(dock("workSpace0")->form), nullptr);
}

TEST_F(MarketDockFormTest, NavigationFactoryInstalledByTheShell)
{
    // A local type without Q_OBJECT, which qobject_cast could not tell from its base; hence the
    // dynamic_cast below.
    struct ShellNavigation : NavigationPlaceholder
    {
    };
    // The factory is static and serves docks made from now on. It is taken out again right after
    // the split, so that later tests get the plain placeholder.
    MarketDockForm::setNavigationFactory([] { return new ShellNavigation; });
    split("workSpace0");
    MarketDockForm::setNavigationFactory(nullptr);
    EXPECT_NE(dynamic_cast<ShellNavigation *>(dock("workSpace1")->form), nullptr);
}

TEST_F(MarketDockFormTest, PeriodActionsOnTheFocusedDock)
{
    QuoteForm *form = quoteDock("workSpace0", "qf2601");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(dock("workSpace0")->windowTitle(), "图形");
    ASSERT_EQ(workspace->focusedQuoteForm(), form);

    workspace->action("actionWeek")->trigger();
    // value() returns a copy, which is why the entry is read again after each action.
    DockEntry entry = workspace->dockEntries.value("workSpace0");
    EXPECT_EQ(entry.WidgetType, StackedWidgetShowType_KLine);
    // Periods are counted in minutes: 7 * 24 * 60 = 10080 for a week.
    EXPECT_EQ(entry.KLineType, 10080);
    EXPECT_EQ(form->showType, StackedWidgetShowType_KLine);
    EXPECT_EQ(form->chartWindow->currentKLineType(), 10080);

    workspace->action("actionMinute")->trigger();
    entry = workspace->dockEntries.value("workSpace0");
    EXPECT_EQ(entry.WidgetType, StackedWidgetShowType_TimeShare);
    // The time-share chart has no use for a period, but the entry keeps the week.
    EXPECT_EQ(entry.KLineType, 10080);
    EXPECT_EQ(form->showType, StackedWidgetShowType_TimeShare);

    workspace->action("actionBack")->trigger();
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").WidgetType, StackedWidgetShowType_FuturesQuote);
    EXPECT_EQ(dock("workSpace0")->windowTitle(), "期货");
    // On a list the back action does nothing.
    workspace->action("actionBack")->trigger();
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").WidgetType, StackedWidgetShowType_FuturesQuote);

    workspace->action("actionOption")->trigger();
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").WidgetType, StackedWidgetShowType_OptionQuote);
    // The market changes inside the same QuoteForm; the pane is not replaced by another one.
    EXPECT_EQ(form->market, StackedWidgetShowType_OptionQuote);
    EXPECT_EQ(dock("workSpace0")->windowTitle(), "期权");
}

// PageDown in a chart moves it to the next instrument; the period buttons
// then show that instrument in the new period, not the one the chart was
// opened with.
TEST_F(MarketDockFormTest, PeriodButtonsKeepTheInstrumentPageDownShowed)
{
    QuoteForm *form = quoteDock("workSpace0", "qf2601");
    ASSERT_NE(form, nullptr);
    // Clicks the real toolbar button and not the action, so the mouse press and any focus change
    // it brings are part of the test.
    const auto click = [&](const char *name) {
        QWidget *button = workspace->toolBar->widgetForAction(workspace->action(QString::fromLatin1(name)));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click("action1K");
    // Compared as std::string so that a failure prints readable ids.
    ASSERT_EQ(form->chartWindow->currentInstrument().instrumentID.toStdString(), "qf2601");
    QTest::keyClick(form->chartWindow->kLineChart()->getWidget(), Qt::Key_PageDown);
    ASSERT_EQ(form->chartWindow->currentInstrument().instrumentID.toStdString(), "qf2605");
    // The chart moved by itself, so its dock's entry has to follow; a stale qf2601 there would be
    // stored and reused.
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").InstrumentID.toStdString(), "qf2605");
    struct Case
    {
        const char *button;
        int period;
    };
    // Goes up to 5, back to the period the chart was opened with, and then to a week. A return to
    // 1 is where the instrument first opened could come back.
    for (const Case &c : {Case{"action5K", 5}, Case{"action1K", 1}, Case{"actionWeek", 10080}}) {
        click(c.button);
        EXPECT_EQ(form->chartWindow->currentInstrument().instrumentID.toStdString(), "qf2605") << c.button;
        EXPECT_EQ(form->chartWindow->currentKLineType(), c.period) << c.button;
    }
}

TEST_F(MarketDockFormTest, MarketActionOnTheOnlyDock)
{
    // A navigation pane ignores the market but the dock takes its title.
    workspace->action("actionOption")->trigger();
    // The entry takes the chosen market even though the pane stays a navigation placeholder.
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").WidgetType, StackedWidgetShowType_OptionQuote);
    EXPECT_EQ(dock("workSpace0")->windowTitle(), "期权");
    EXPECT_NE(qobject_cast<NavigationPlaceholder *>(dock("workSpace0")->form), nullptr);
}

TEST_F(MarketDockFormTest, ArmedDrawingToolDisarmsOnASecondClick)
{
    quoteDock("workSpace0", "qf2601");
    // Drawing needs a chart, so the pane leaves the list first.
    workspace->action("action5K")->trigger();
    QAction *ray = workspace->action("actionDrawRayCustom");
    ray->trigger();
    EXPECT_EQ(workspace->focusedQuoteForm()->getDrawTool(), QuoteDisplay::QdDrawToolRay);
    EXPECT_TRUE(ray->isChecked());
    EXPECT_FALSE(workspace->action("actionDrawSegmentCustom")->isChecked());
    // The same action again puts the tool away, and the check mark must go with it, or the button
    // would look armed with no tool behind it.
    ray->trigger();
    EXPECT_EQ(workspace->focusedQuoteForm()->getDrawTool(), QuoteDisplay::QdDrawToolNone);
    EXPECT_FALSE(ray->isChecked());
    workspace->action("actionDrawCircleCustom")->trigger();
    // The cancel action disarms whichever tool is active and also clears that tool's own button.
    workspace->action("actionDrawCancelCustom")->trigger();
    EXPECT_EQ(workspace->focusedQuoteForm()->getDrawTool(), QuoteDisplay::QdDrawToolNone);
    EXPECT_FALSE(workspace->action("actionDrawCircleCustom")->isChecked());
}

TEST_F(MarketDockFormTest, LinkedRouting)
{
    QStringList traded;
    // Joins the id and the number without a separator, so "qf2605-1" below means qf2605 with the
    // value -1.
    workspace->inputOrderForm = [&traded](QString id, int value) { traded << id + QString::number(value); };
    QSignalSpy focusedSignals(workspace.get(), &MarketDockForm::focused);
    // Ignored until the workspace is ready (no event has been processed yet).
    ASSERT_FALSE(workspace->isReady);
    workspace->linkInstrument("qf2605");
    EXPECT_TRUE(traded.isEmpty());
    EXPECT_EQ(focusedSignals.size(), 0);
    ASSERT_TRUE(waitFor([&] { return workspace->isReady; }));

    split("workSpace0");
    split("workSpace1");
    // All three docks show qf2601 in the 15 period, so any later difference comes from the routing
    // alone.
    for (const QString &name : QStringList{"workSpace0", "workSpace1", "workSpace2"}) {
        quoteDock(name, "qf2601");
        workspace->action("action15K")->trigger();
    }
    emit dock("workSpace1")->isConnectChange(true);
    EXPECT_TRUE(workspace->dockEntries.value("workSpace1").IsConnet);
    EXPECT_EQ(workspace->linkedDocks.size(), 1);
    // Focusing the docks above may already have told the trading window, so both records start
    // afresh here.
    traded.clear();
    focusedSignals.clear();

    workspace->linkInstrument("qf2605");
    // One choice reaches the trading window once, however many docks exist.
    EXPECT_EQ(traded, QStringList{"qf2605-1"});
    ASSERT_GE(focusedSignals.size(), 1);
    EXPECT_EQ(focusedSignals.last().at(0).toString(), "主工作区");
    EXPECT_EQ(workspace->dockEntries.value("workSpace1").InstrumentID, "qf2605");
    EXPECT_EQ(workspace->dockEntries.value("workSpace1").form->chartWindow->currentInstrument().instrumentID, "qf2605");
    // A linked chart changes its instrument and keeps its own period.
    EXPECT_EQ(workspace->dockEntries.value("workSpace1").form->chartWindow->currentKLineType(), 15);
    // workSpace0 is not linked and keeps qf2601; being open is not enough to follow.
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").InstrumentID, "qf2601");

    // A choice in an unlinked pane moves the linked chart and the trading window.
    emit dock("workSpace0")->instrumentChange("qd2601");
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").InstrumentID, "qd2601");
    EXPECT_EQ(workspace->dockEntries.value("workSpace1").InstrumentID, "qd2601");
    // The choice travels on from the pane to the linked chart and the trading window in the same
    // signal, so nothing is waited for here.
    EXPECT_EQ(traded.last(), "qd2601-1");

    // From the trading window: the focused dock and the other linked charts
    // follow; the trading window is not told.
    workspace->dockManager->setDockWidgetFocused(dock("workSpace2"));
    ASSERT_EQ(workspace->dockManager->focusedDockWidget(), dock("workSpace2"));
    // Counting calls, not just looking at the last one, shows that selectInstrument does not echo
    // the choice back to the window it came from.
    const int toldBefore = traded.size();
    workspace->selectInstrument("qf2605");
    EXPECT_EQ(workspace->dockEntries.value("workSpace2").InstrumentID, "qf2605");
    EXPECT_EQ(workspace->dockEntries.value("workSpace1").InstrumentID, "qf2605");
    EXPECT_EQ(traded.size(), toldBefore);

    // Focusing a chart dock hands its instrument to the trading window.
    workspace->dockManager->setDockWidgetFocused(dock("workSpace0"));
    EXPECT_EQ(traded.last(), "qd2601-1");

    // Unlinking the one linked dock must also take it out of linkedDocks, or it would go on
    // receiving instruments.
    emit dock("workSpace1")->isConnectChange(false);
    EXPECT_TRUE(workspace->linkedDocks.isEmpty());
}

// The three docks cover one case each: a linked weekly chart of an inner future, an option chart
// and a time-share chart of an outer contract. Title, names, entries and charts are then compared
// in a new workspace.
TEST_F(MarketDockFormTest, LayoutRoundTrip)
{
    split("workSpace0");
    split("workSpace1", Qt::Vertical);
    quoteDock("workSpace0", "qf2601");
    workspace->action("actionWeek")->trigger();
    emit dock("workSpace0")->isConnectChange(true);
    quoteDock("workSpace1", "qfo2601C100");
    workspace->action("action1K")->trigger();
    quoteDock("workSpace2", "qfCL2601.NYMEX");
    workspace->action("actionMinute")->trigger();
    // The visible title can be changed while the settings stay under the name given to the
    // constructor, which is how makeWorkspace() finds them again.
    workspace->setWindowTitle("行情");
    workspace->saveLayout();
    // Destroyed before the next one is made, so what comes back has gone through saveLayout().
    workspace.reset();

    workspace = makeWorkspace();
    EXPECT_EQ(workspace->windowTitle(), "行情");
    EXPECT_EQ(workspace->dockNames, (QStringList{"workSpace0", "workSpace1", "workSpace2"}));
    const DockEntry linked = workspace->dockEntries.value("workSpace0");
    EXPECT_EQ(linked.WidgetType, StackedWidgetShowType_KLine);
    EXPECT_EQ(linked.KLineType, 10080);
    EXPECT_TRUE(linked.IsConnet);
    ASSERT_NE(linked.form, nullptr);
    EXPECT_EQ(linked.form->market, StackedWidgetShowType_FuturesQuote);
    EXPECT_EQ(linked.form->chartWindow->currentKLineType(), 10080);
    EXPECT_EQ(linked.form->chartWindow->currentInstrument().instrumentID, "qf2601");
    EXPECT_TRUE(linked.form->chartWindow->linked());
    // The list holds pointers, so it must be rebuilt with the new dock and not just flagged in the
    // entry.
    EXPECT_EQ(workspace->linkedDocks, QList<ads::CDockWidget *>{dock("workSpace0")});
    // quoteDock() opened every pane as a futures list, yet the option and the outer contract come
    // back under their own markets: the market follows from the instrument.
    EXPECT_EQ(workspace->dockEntries.value("workSpace1").form->market, StackedWidgetShowType_OptionQuote);
    EXPECT_EQ(workspace->dockEntries.value("workSpace2").form->market, StackedWidgetShowType_OuterQuote);
    EXPECT_EQ(workspace->dockEntries.value("workSpace2").form->showType, StackedWidgetShowType_TimeShare);
    EXPECT_EQ(dock("workSpace1")->windowTitle(), "图形");
}

TEST_F(MarketDockFormTest, StoredValuesOutsideTheRules)
{
    {
        // The inner block ends the QSettings object, whose destructor writes the file before the
        // workspace reads it.
        QSettings settings(dir.filePath("Settings.ini"), QSettings::IniFormat);
        // Set before any value goes in, so that Chinese text is written and read with the same
        // encoding.
        settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
        // The names leave gaps on purpose: a layout need not begin at workSpace0.
        settings.setValue("主工作区/mainWindowList", QStringList{"workSpace3", "workSpace5"});
        settings.setValue("主工作区/workSpace3/WidgetType", 2);
        settings.setValue("主工作区/workSpace3/InstrumentID", "qf2601");
        settings.setValue("主工作区/workSpace3/KLineType", 0);
        settings.setValue("主工作区/workSpace5/WidgetType", 9);
        settings.setValue("其他/mainWindowList", QStringList());
    }
    workspace = makeWorkspace();
    // A stored period of 0 is replaced by 5, both in the entry and in the chart.
    EXPECT_EQ(workspace->dockEntries.value("workSpace3").KLineType, 5);
    EXPECT_EQ(workspace->dockEntries.value("workSpace3").form->chartWindow->currentKLineType(), 5);
    // 9 matches no pane, so the dock is restored under its name but stays without a form.
    EXPECT_EQ(dock("workSpace5")->form, nullptr);

    // A new workspace reusing a saved name starts with one navigation dock.
    workspace = makeWorkspace(true);
    // The two docks saved under this title are ignored and not merged with the default.
    EXPECT_EQ(workspace->dockNames, QStringList{"workSpace0"});
    EXPECT_EQ(workspace->windowTitle(), "主工作区");

    // Closing every dock still saves one name.
    dock("workSpace0")->closeDockWidget();
    workspace->saveLayout();
    QSettings settings(dir.filePath("Settings.ini"), QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    EXPECT_EQ(settings.value("主工作区/mainWindowList").toStringList(), QStringList{"workSpace0"});

    // An empty stored list restores as one navigation dock.
    MarketDockForm other("其他", nullptr);
    // Kept under its own title, so the settings of the main workspace have no effect on it.
    other.restoreLayout(false);
    EXPECT_EQ(other.dockNames, QStringList{"workSpace0"});
    EXPECT_EQ(other.windowTitle(), "其他");
}

TEST_F(MarketDockFormTest, MiniOrderPanelsFollowTheTradingWindow)
{
    QuoteForm *form = quoteDock("workSpace0", "qf2601");
    // The pane still shows its list here; the chart window takes the setting even though no chart
    // has been opened.
    workspace->setMiniInputHidden(false);
    EXPECT_FALSE(form->chartWindow->miniOrderHidden());
    workspace->setMiniInputHidden(true);
    EXPECT_TRUE(form->chartWindow->miniOrderHidden());
}

} // namespace
