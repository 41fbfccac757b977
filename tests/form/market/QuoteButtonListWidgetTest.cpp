/*
 * Runs a QuoteButtonListWidget through resizes, clicks, menu actions and selectValue, and checks
 * which entries are shown as buttons, which go to the overflow menu and what SelectChanged
 * carries. The helpers reduce the bar to lists of texts, so a test compares a whole layout, order
 * included. A bar is sized before setButtons in each test, because the width decides the split
 * between buttons and menu.
 */
#include "form/market/QuoteButtonListWidget.h"
#include "form/market/productSelectWidget.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The value differs from the label, so a test can tell which one was emitted: "自选" carries "v-自选".
// Texts that start with "select" keep the text itself as value.
QList<QuoteButtonItem> entries(const QStringList &texts)
{
    QList<QuoteButtonItem> list;
    for (const QString &text : texts)
        list.append(QuoteButtonItem{text, text.startsWith("select") ? text : "v-" + text});
    return list;
}

// Asks isHidden(), the button's own state. isVisible() would also be false under a parent that is
// not shown, and only the first test shows its parent.
QStringList visibleButtons(const QuoteButtonListWidget &bar)
{
    QStringList shown;
    for (const QuoteButtonItem &item : bar.entries()) {
        if (item.button && !item.button->isHidden())
            shown << item.text;
    }
    return shown;
}

QStringList menuEntries(const QuoteButtonListWidget &bar)
{
    QStringList shown;
    for (QAction *action : bar.overflowMenu()->actions()) {
        if (action->isVisible())
            shown << action->text();
    }
    return shown;
}

QStringList checkedButtons(const QuoteButtonListWidget &bar)
{
    QStringList checked;
    for (const QuoteButtonItem &item : bar.entries()) {
        if (item.button && item.button->isChecked())
            checked << item.text;
    }
    return checked;
}

TEST(QuoteButtonListWidgetTest, WidthsAndOverflowOnBuildAndResize)
{
    QWidget parent;
    QuoteButtonListWidget bar(&parent, true);
    parent.show();
    bar.resize(300, 30);
    // 74 + 74 + 114 = 262; the third needs 262 + 20 = 282 <= 300.
    bar.setButtons(entries({"自选", "主力", "上期能源", "大商所"}));
    ASSERT_EQ(bar.entries().size(), 4);
    EXPECT_EQ(bar.entries().at(0).button->width(), 74);
    EXPECT_EQ(bar.entries().at(2).button->width(), 114);
    EXPECT_EQ(visibleButtons(bar), QStringList({"自选", "主力", "上期能源"}));
    EXPECT_EQ(menuEntries(bar), QStringList({"大商所"}));
    EXPECT_FALSE(bar.overflowButton()->isHidden());
    EXPECT_EQ(bar.overflowButton()->text(), ">");
    EXPECT_EQ(bar.overflowButton()->objectName(), "LastBtn");
    EXPECT_EQ(bar.entries().at(0).button->objectName(), "NeedBorder");

    struct Step
    {
        int width;
        QStringList buttons;
        QStringList menu;
    } steps[] = {
        {200, {"自选", "主力"}, {"上期能源", "大商所"}},
        {1000, {"自选", "主力", "上期能源", "大商所"}, {}},
        {100, {"自选"}, {"主力", "上期能源", "大商所"}},
    };
    // Shrinks, grows and shrinks again, so entries must come back out of the menu too. At 200 two
    // buttons fit (148 + 20 = 168) and the third would need 282; at 100 one fits (74 + 20 = 94).
    for (const Step &step : steps) {
        SCOPED_TRACE(step.width);
        bar.resize(step.width, 30);
        EXPECT_EQ(visibleButtons(bar), step.buttons);
        EXPECT_EQ(menuEntries(bar), step.menu);
        EXPECT_EQ(bar.overflowButton()->isHidden(), step.menu.isEmpty());
    }
}

TEST(QuoteButtonListWidgetTest, NarrowBarWithASelectorPutsEverythingInTheMenu)
{
    QWidget parent;
    QuoteButtonListWidget bar(&parent, true);
    // One pixel short of the selector's 300 plus the 20 kept free in the sum of the first test.
    bar.resize(319, 30);
    bar.setButtons(entries({"selectFutures", "自选", "主力"}));
    ASSERT_NE(bar.productSelector(), nullptr);
    EXPECT_TRUE(bar.productSelector()->isHidden());
    EXPECT_EQ(bar.productSelector()->width(), 300);
    EXPECT_TRUE(visibleButtons(bar).isEmpty());
    EXPECT_EQ(menuEntries(bar), QStringList({"自选", "主力"}));
    EXPECT_FALSE(bar.overflowButton()->isHidden());
}

TEST(QuoteButtonListWidgetTest, EmptyListHidesAndKeepsTheEntries)
{
    QWidget parent;
    QuoteButtonListWidget bar(&parent, false);
    bar.resize(600, 30);
    bar.setButtons(entries({"自选"}));
    bar.show();
    // The empty list only hides the bar; the entry set before stays. The next list replaces it,
    // hence 2 entries and not 3, and shows the bar again.
    bar.setButtons({});
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.entries().size(), 1);
    bar.setButtons(entries({"主力", "夜盘"}));
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.entries().size(), 2);
}

TEST(QuoteButtonListWidgetTest, ChoicesEmitTheValue)
{
    QWidget parent;
    QuoteButtonListWidget bar(&parent, true);
    // Leaves room for two buttons, so the third entry is reachable only through its menu action
    // below.
    bar.resize(200, 30);
    bar.setButtons(entries({"自选", "主力", "上期能源"}));
    QSignalSpy spy(&bar, &QuoteButtonListWidget::SelectChanged);

    QTest::mouseClick(bar.entries().at(1).button, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "v-主力");
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    EXPECT_EQ(checkedButtons(bar), QStringList({"主力"}));
    // Clicking the checked button again keeps it checked and emits again.
    QTest::mouseClick(bar.entries().at(1).button, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(checkedButtons(bar), QStringList({"主力"}));

    // A hidden entry chosen from the menu: needScoll true, nothing checked.
    bar.entries().at(2).action->trigger();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toString(), "v-上期能源");
    EXPECT_TRUE(spy.at(2).at(1).toBool());
    EXPECT_TRUE(checkedButtons(bar).isEmpty());

    bar.selectValue("v-自选", false);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_FALSE(spy.at(3).at(1).toBool());
    EXPECT_EQ(checkedButtons(bar), QStringList({"自选"}));
    // An unknown value emits nothing, yet it still clears the check on "自选".
    bar.selectValue("v-none", true);
    EXPECT_EQ(spy.count(), 4);
    EXPECT_TRUE(checkedButtons(bar).isEmpty());
}
} // namespace
