// A right click on a chart opens one context menu: the chart window's, not
// the quote list form's on top of it.
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include "../MarketReferenceData.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <gtest/gtest.h>

namespace {

QList<QMenu *> openMenus()
{
    QList<QMenu *> menus;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
            menus << menu;
    }
    return menus;
}

void closeMenus()
{
    for (QMenu *menu : openMenus())
        menu->hide();
}

class ChartContextMenuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { installMarketTestData(); }
    void TearDown() override
    {
        closeMenus();
        QThreadPool::globalInstance()->waitForDone();
    }
};

TEST_F(ChartContextMenuTest, OneMenuPerRightClick)
{
    QuoteForm form(0, StackedWidgetShowType_KLine);
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget *chart = form.chartWindow->kLineChart()->getWidget();
    ASSERT_TRUE(chart->isVisible());
    // Through the window, as the platform delivers a click: the press, then
    // the context-menu event that Qt makes of it.
    const QPoint at = chart->mapTo(&form, chart->rect().center());
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        ASSERT_TRUE(waitFor([] { return !openMenus().isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        const QList<QMenu *> menus = openMenus();
        ASSERT_EQ(menus.size(), 1);
        EXPECT_EQ(menus.front(), form.chartWindow->menu());
        closeMenus();
    }
    // Beside the charts (the right panel) the form's own menu opens, once.
    QWidget *panel = form.chartWindow->findChild<QWidget *>(QStringLiteral("widget"));
    ASSERT_NE(panel, nullptr);
    int shown = 0;
    QObject::connect(form.contextMenu, &QMenu::aboutToShow, [&shown] { ++shown; });
    // A menu run modally inside the press would hold the test; close it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] { closeMenus(); });
    closer.start(200);
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier,
                      panel->mapTo(&form, QPoint(5, panel->height() - 5)));
    ASSERT_TRUE(waitFor([&shown] { return shown > 0; }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(shown, 1);
}

} // namespace
