/*
 * Checks the navigation pane first alone and then inside a workspace. Alone, a pane is built after
 * the overseas flag is set, its buttons are found by their caption, and signal spies record what a
 * click asks for. Inside a workspace the same click goes through real docks, so the checks read
 * the resulting dock names, entries and forms instead. The workspace fixture installs static hooks
 * and a temporary data directory before it builds the workspace, and takes them away only after
 * the workspace is gone.
 */
#include "form/NavigationForm.h"

#include "form/market/BaseDockForm.h"
#include "form/market/MarketDockForm.h"
#include "form/market/QuoteForm.h"
#include "manager/market/MarketManager.h"
#include "util/DataDirectory.h"
#include "util/PooledTask.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The captions come back in the order of the pane's child tree, so comparing the result with a
// list checks the button order as well as the set.
QStringList buttonTexts(const NavigationForm &pane)
{
    QStringList texts;
    for (QPushButton *button : pane.findChildren<QPushButton *>())
        texts << button->text();
    return texts;
}

// Returns the first button with exactly this caption, or null. The pane tests dereference the
// result at once, so a changed caption crashes them, while press() checks it first.
QPushButton *button(const QWidget *pane, const QString &text)
{
    for (QPushButton *candidate : pane->findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The overseas button follows the market-data manager's flag; the flag is put
// back for the other tests.
class NavigationFormTest : public ::testing::Test
{
protected:
    void TearDown() override { MarketManager::instance()->outerMarketEnabled = saved; }

    // Read when the fixture is constructed. GoogleTest builds a new fixture for each test, so this
    // holds the flag as it was before the test body changed it.
    bool saved = MarketManager::instance()->outerMarketEnabled;
};

TEST_F(NavigationFormTest, OverseasButtonOnTopOnlyWithAnOverseasServer)
{
    const QStringList domestic{"切换期货报价", "切换期权报价", "上下分屏", "左右分屏", "关闭"};
    MarketManager::instance()->outerMarketEnabled = false;
    EXPECT_EQ(buttonTexts(NavigationForm()), domestic);
    MarketManager::instance()->outerMarketEnabled = true;
    // The overseas button is expected first, with the five domestic ones unchanged behind it, so
    // six in all.
    EXPECT_EQ(buttonTexts(NavigationForm()), QStringList{"切换外盘报价"} + domestic);
    NavigationForm pane;
    EXPECT_EQ(button(&pane, "关闭")->objectName(), "btn_Close");
    EXPECT_EQ(button(&pane, "上下分屏")->maximumWidth(), 200);
}

TEST_F(NavigationFormTest, EachButtonEmitsItsRequest)
{
    MarketManager::instance()->outerMarketEnabled = true;
    // An empty list means the signal must stay silent, and a filled one means it is emitted once
    // with that first argument.
    struct Case
    {
        QString text;
        QList<QVariant> change;
        QList<QVariant> open;
        bool close;
    };
    const QList<Case> cases{
        {"切换外盘报价", {QVariant::fromValue(StackedWidgetShowType_OuterQuote)}, {}, false},
        {"切换期货报价", {QVariant::fromValue(StackedWidgetShowType_FuturesQuote)}, {}, false},
        {"切换期权报价", {QVariant::fromValue(StackedWidgetShowType_OptionQuote)}, {}, false},
        {"上下分屏", {}, {QVariant::fromValue(Qt::Vertical)}, false},
        {"左右分屏", {}, {QVariant::fromValue(Qt::Horizontal)}, false},
        {"关闭", {}, {}, true},
    };
    for (const Case &c : cases) {
        NavigationForm pane;
        QSignalSpy change(&pane, &BaseForm::changeWidget);
        QSignalSpy open(&pane, &BaseForm::openWidget);
        QSignalSpy close(&pane, &BaseForm::closeWidget);
        button(&pane, c.text)->click();
        EXPECT_EQ(change.size(), c.change.isEmpty() ? 0 : 1) << c.text.toStdString();
        // EXPECT does not stop the test, so the spy is checked again before first(), which must
        // not be called on an empty list.
        if (!c.change.isEmpty() && !change.isEmpty()) {
            EXPECT_EQ(change.first().first().value<StackedWidgetShowType>(),
                      c.change.first().value<StackedWidgetShowType>());
        }
        EXPECT_EQ(open.size(), c.open.isEmpty() ? 0 : 1) << c.text.toStdString();
        if (!c.open.isEmpty() && !open.isEmpty()) {
            EXPECT_EQ(open.first().first().value<Qt::Orientation>(), c.open.first().value<Qt::Orientation>());
        }
        EXPECT_EQ(close.size(), c.close ? 1 : 0) << c.text.toStdString();
    }
}

// The pane as the workspace's navigation dock, carried out by the workspace.
class NavigationInWorkspaceTest : public NavigationFormTest
{
protected:
    // The factory and the box replacement go in before the workspace exists, because the initial
    // layout already needs a navigation pane. Error boxes are collected as "title:text" instead of
    // blocking the run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DataDirectory::setPath(dir.path());
        MarketDockForm::setNavigationFactory([] { return new NavigationForm; });
        MarketDockForm::setCriticalBox([this](QWidget *, const QString &title, const QString &text) {
            boxes << title + ":" + text;
        });
        workspace = std::make_unique<MarketDockForm>("主工作区", nullptr);
        workspace->restoreLayout(true);
        workspace->resize(1200, 800);
        workspace->show();
    }

    void TearDown() override
    {
        // The order matters: the workspace goes while its hooks and data path are still in place,
        // then pooled work is waited for, and only then are the statics reset. The box hook
        // captures this fixture, so it must not outlive it.
        workspace.reset();
        PooledTask::waitForDone();
        MarketDockForm::setNavigationFactory(nullptr);
        MarketDockForm::setCriticalBox(nullptr);
        MarketDockForm::resetDockingFlags();
        DataDirectory::setPath(QString());
        NavigationFormTest::TearDown();
    }

    void press(const QString &dockName, const QString &text)
    {
        BaseDockForm *dock = workspace->dock(dockName);
        // A failed ASSERT leaves only press(), not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(dock, nullptr) << dockName.toStdString();
        QPushButton *target = button(dock->form, text);
        ASSERT_NE(target, nullptr) << text.toStdString();
        target->click();
    }

    QTemporaryDir dir;
    QStringList boxes;
    std::unique_ptr<MarketDockForm> workspace;
};

TEST_F(NavigationInWorkspaceTest, OptionsButtonTurnsTheDockIntoAnOptionsList)
{
    press("workSpace0", "切换期权报价");
    EXPECT_EQ(workspace->dockEntries.value("workSpace0").WidgetType, StackedWidgetShowType_OptionQuote);
    EXPECT_NE(qobject_cast<QuoteForm *>(workspace->dock("workSpace0")->form), nullptr);
    // No event loop is run here, so the replaced pane must already be out of the workspace's
    // object tree when the click returns.
    EXPECT_EQ(workspace->findChildren<NavigationForm *>().size(), 0);
}

TEST_F(NavigationInWorkspaceTest, SplitsStopAtNineDocks)
{
    // Each round splits the newest dock: i = 1 splits workSpace0 left and right, i = 2 splits
    // workSpace1 top and bottom, up to i = 8 on workSpace7. Eight splits of one dock give nine.
    for (int i = 1; i < 9; ++i)
        press(QStringLiteral("workSpace%1").arg(i - 1), i % 2 ? "左右分屏" : "上下分屏");
    EXPECT_EQ(workspace->dockNames.size(), 9);
    EXPECT_TRUE(boxes.isEmpty());
    // The tenth dock is refused with one message, and the count stays at nine.
    press("workSpace8", "上下分屏");
    EXPECT_EQ(workspace->dockNames.size(), 9);
    EXPECT_EQ(boxes, QStringList{"错误:最多创建9个窗口"});
}

TEST_F(NavigationInWorkspaceTest, ClosingTheLastDockBringsAFreshNavigationDock)
{
    press("workSpace0", "左右分屏");
    press("workSpace1", "关闭");
    EXPECT_EQ(workspace->dockNames, QStringList{"workSpace0"});
    // The name list looks the same before and after this close, so the lookups below confirm that
    // a dock with a navigation pane really stands behind the name.
    press("workSpace0", "关闭");
    EXPECT_EQ(workspace->dockNames, QStringList{"workSpace0"});
    ASSERT_NE(workspace->dock("workSpace0"), nullptr);
    EXPECT_NE(qobject_cast<NavigationForm *>(workspace->dock("workSpace0")->form), nullptr);
}

TEST_F(NavigationInWorkspaceTest, ChosenInstrumentLeavesNavigationPanesAlone)
{
    // The split leaves two navigation docks, so the loop below covers more than the first one.
    press("workSpace0", "左右分屏");
    workspace->linkInstrument("rb2601");
    for (const QString &name : workspace->dockNames)
        EXPECT_NE(qobject_cast<NavigationForm *>(workspace->dock(name)->form), nullptr);
}

} // namespace
