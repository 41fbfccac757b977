/*
 * Drives the client's windows with real clicks and checks what they then show, reading the
 * expected outcome from the simulated front on one side and from the widgets on the other. Two
 * public steps carry the run: one arms a refusal in the simulator, sends an order and follows its
 * reason into the order table and the log, the other resizes the main window and measures where
 * the floating windows land. Both work on the one form and simulator handed in by reference, so
 * these must outlive the steps. Most results arrive through the event loop, hence the polling with
 * a shared time limit.
 */
#include "ScreenSteps.h"

#include "custom/orderview/ClickPriceOrderListView.h"
#include "form/MainForm.h"
#include "form/RepaintPacer.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/FrameEx.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "support/ClientInput.h"
#include "support/SimulatorProcess.h"
#include "support/WaitFor.h"
#include "support/WholeText.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Only guards against a hang on a loaded machine.
constexpr int kLimitMs = 90000;

// Hidden buttons are passed over, so a caption also used on a page out of view does not match. The
// text must be equal in full; null when no visible button has it.
QPushButton *buttonCaptioned(QWidget *window, const QString &caption)
{
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == caption)
            return button;
    }
    return nullptr;
}

// Global coordinates of the widget's own area, without a window frame, so the result can be
// compared with frameGeometry() of a top-level window and with the screen's geometry.
QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

} // namespace

ScreenSteps::ScreenSteps(MainForm &form, const SimulatorProcess &sim)
    : form(form)
    , sim(sim)
{
}

void ScreenSteps::refusedOrdersShowTheirReasons(NormalInputWidget *entry)
{
    InputOrderForm *trading = form.inputOrderForm();
    showTab(trading->tradeInfoTabs(), QStringLiteral("委托"));
    auto *fast = entry->findChild<QCheckBox *>(QStringLiteral("fastOrderCheckBox"));
    ASSERT_TRUE(ClientInput::clickCentre(fast));
    // The box has to start unticked, as the click only toggles it. The second click further down
    // puts it back for whatever step follows.
    ASSERT_TRUE(fast->isChecked());
    sendRefusedOrder(entry, QStringLiteral("refuse-request ReqOrderInsert 31 CTP:资金不足"),
                     QStringLiteral("错误：CTP:资金不足"));
    // Turned off before the second order, whose reason has to come from the exchange's rejection
    // and not from the broker's.
    EXPECT_TRUE(sim.controlCommand(QStringLiteral("broker_control"), QStringLiteral("refuse-request ReqOrderInsert off"))
                    .startsWith(QLatin1String("OK")));
    sendRefusedOrder(entry, QStringLiteral("exchange-reject 交易所拒单:超出申报限额"),
                     QStringLiteral("错误：交易所拒单:超出申报限额"));
    ASSERT_TRUE(ClientInput::clickCentre(fast));
    shoot(QStringLiteral("client-orders-refused.png"));

    showTab(trading->tradeInfoTabs(), QStringLiteral("日志"));
    // The log text carries the error number given in the control command, 31, ahead of the
    // message; the status cell of the order table is expected without it.
    checkLogViewShows(QStringLiteral("31报单错误：CTP:资金不足"));
    checkLogViewShows(QStringLiteral("报单错误：交易所拒单:超出申报限额"));
    shoot(QStringLiteral("client-log-view.png"));
    showTab(trading->tradeInfoTabs(), QStringLiteral("委托"));
}

// Arms the refusal first, then clicks buy, waits for the request to reach the simulator and only
// then looks for the row. A failure thus tells whether the order was never sent or its answer
// never shown.
void ScreenSteps::sendRefusedOrder(NormalInputWidget *entry, const QString &control, const QString &status)
{
    SCOPED_TRACE(control.toStdString());
    ASSERT_TRUE(sim.controlCommand(QStringLiteral("broker_control"), control).startsWith(QLatin1String("OK")));
    // Counted before the click, so requests of earlier orders cannot end the wait: with 1 already
    // received, it takes a 2nd.
    const int sent = sim.received(QStringLiteral("ReqOrderInsert")).size();
    // The entry holds back a second click within its repeat guard's time.
    QElapsedTimer since;
    // Timed from here and not from the previous click, which makes the wait at least as long as
    // the guard needs.
    since.start();
    ASSERT_TRUE(waitFor([&] { return since.hasExpired(OrderSubmissionPlanner::kRepeatGuardMs); }, kLimitMs));
    ASSERT_TRUE(ClientInput::clickCentre(entry->findChild<FrameEx *>(QStringLiteral("frmBuyOuter"))));
    ASSERT_TRUE(waitFor([&] { return sim.received(QStringLiteral("ReqOrderInsert")).size() > sent; }, kLimitMs));
    QTableWidget *rows = ordersTable();
    ASSERT_NE(rows, nullptr);
    // First row whose status cell equals the expected text, or -1. Cells without an item are
    // skipped. The row is looked up anew at each use, since its index may change while events run.
    const auto shown = [&] {
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->item(row, 3) && rows->item(row, 3)->text() == status)
                return row;
        }
        return -1;
    };
    ASSERT_TRUE(waitFor([&] { return shown() >= 0; }, kLimitMs));
    // Read on the row as it stands in the table.
    EXPECT_TRUE(cellTextFits(rows, shown(), 3));
    EXPECT_EQ(rows->item(shown(), 2)->text(), QStringLiteral("rb2405"));
}

void ScreenSteps::checkLogViewShows(const QString &text)
{
    auto *table = form.inputOrderForm()->findChild<QTableWidget *>(QStringLiteral("tableLogs"));
    ASSERT_NE(table, nullptr);
    QTableWidgetItem *found = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const QList<QTableWidgetItem *> items = table->findItems(text, Qt::MatchContains);
        // The last match is taken, and the wait goes on while that match lies outside the message
        // column, 3.
        found = items.isEmpty() ? nullptr : items.last();
        return found && found->column() == 3;
    }, kLimitMs)) << text.toStdString();
    table->scrollToItem(found);
    // The message column takes the rest of the view from inside it, at
    // least two fifths of it.
    const int left = table->columnViewportPosition(3);
    const int width = table->viewport()->width();
    EXPECT_FALSE(table->isColumnHidden(3));
    EXPECT_GE(left, 0);
    EXPECT_EQ(left + table->columnWidth(3), width);
    // Whole numbers avoid rounding: in a view 1000 wide, a column starting at 600 and 400 wide
    // ends at 1000 and just passes, as 5 * 400 equals 2 * 1000.
    EXPECT_GE(5 * table->columnWidth(3), 2 * width) << left << " of " << width;
    EXPECT_EQ(found->toolTip(), found->text());
    EXPECT_TRUE(waitFor([&] { return !table->horizontalScrollBar()->isVisible(); }, kLimitMs))
        << table->horizontalScrollBar()->maximum() << " " << width;
}

void ScreenSteps::windowsFitTheScreen()
{
    InputOrderForm *trading = form.inputOrderForm();
    const QRect screen = form.screen()->availableGeometry();
    for (const QSize &size : {QSize(1017, 800), QSize(1920, 1080)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        // Starting from the corner of the available area gives both sizes the same origin, so the
        // positions measured below depend on the size alone.
        form.move(screen.topLeft());
        form.resize(size);
        ASSERT_TRUE(waitFor([&] { return form.size() == size; }, kLimitMs));
        ASSERT_FALSE(trading->docked);
        // Hiding and showing again makes the trading window open anew beside the resized main
        // window; without it the checks would measure the place it held before.
        ASSERT_TRUE(ClientInput::clickCentre(trading->findChild<QPushButton *>(QStringLiteral("btnHide"))));
        ASSERT_TRUE(waitFor([&] { return !trading->isVisible(); }, kLimitMs));
        ASSERT_TRUE(ClientInput::clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnInput"))));
        ASSERT_TRUE(waitFor([&] { return trading->isVisible(); }, kLimitMs));
        const QRect frame = trading->frameGeometry();
        EXPECT_TRUE(screen.contains(frame));
        // An empty rectangle intersects nothing, so this holds trivially while the quote list is
        // hidden.
        EXPECT_FALSE(frame.intersects(quoteListArea()));
        // Beside the charts; over their foot only on a screen without room
        // beside them.
        const QRect charts = chartsArea();
        // Screen y grows downwards. With charts ending at 700, an overlapping frame must reach 700
        // or lower; one ending at 650 fails.
        EXPECT_TRUE(!frame.intersects(charts) || frame.bottom() >= charts.bottom());
        // Readable: the window is as large as its panels need, and its body
        // does not scroll sideways.
        const QSize readable = trading->readableSize();
        EXPECT_GE(trading->width(), readable.width());
        EXPECT_GE(trading->height(), readable.height());
        // Delivers pending layout requests, so the scroll bar is judged on the final layout.
        QCoreApplication::sendPostedEvents();
        auto *body = trading->findChild<QScrollArea *>(QStringLiteral("bodyScroll"));
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
        showTab(trading->tradeInfoTabs(), QStringLiteral("委托"));
        EXPECT_TRUE(waitFor([&] { return !ordersTable()->horizontalScrollBar()->isVisible(); }, kLimitMs));
        shoot(QStringLiteral("client-%1-trading-window.png").arg(name));
        openClickPriceWindow(name);
    }
}

// Needs the trading window visible, because its button is found among visible ones. The new window
// is taken as the last of the open list, which must have grown by one as soon as the click
// returns.
void ScreenSteps::openClickPriceWindow(const QString &size)
{
    InputOrderForm *trading = form.inputOrderForm();
    const int open = ClickPriceInputForm::openClickPriceWindows.size();
    ASSERT_TRUE(ClientInput::clickCentre(buttonCaptioned(trading, QStringLiteral("点价下单"))));
    ASSERT_EQ(ClickPriceInputForm::openClickPriceWindows.size(), open + 1);
    ClickPriceInputForm *window = ClickPriceInputForm::openClickPriceWindows.last();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The ladder must have rows before the geometry is read, so that the window is measured with
    // its content.
    ASSERT_TRUE(waitFor([&] { return !window->ladder->rows.isEmpty(); }, kLimitMs));
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    for (const char *name : {"removeBuyButton", "removeAllButton", "removeSellButton"}) {
        auto *button = window->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(buttonWhole(button)) << name;
        EXPECT_TRUE(screen.contains(onScreen(button))) << name;
    }
    shoot(QStringLiteral("client-%1-click-price.png").arg(size));
    // Closed, the window deletes itself the next time deferred deletions run.
    window->close();
    // Waits until the list is back at its earlier length, so the next main window size starts from
    // the same count.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ClickPriceInputForm::openClickPriceWindows.size() == open;
    }, kLimitMs));
}

QTableWidget *ScreenSteps::ordersTable() const
{
    return form.inputOrderForm()->orderPanel()->findChild<QTableWidget *>(QStringLiteral("dataTable"));
}

// Clicks the middle of the tab as a user would and checks that the page really changed; a caption
// that no tab has fails the test.
void ScreenSteps::showTab(QTabWidget *tabs, const QString &caption)
{
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            ASSERT_EQ(tabs->currentIndex(), i) << caption.toStdString();
            return;
        }
    }
    FAIL() << "no tab " << caption.toStdString();
}

QRect ScreenSteps::quoteListArea() const
{
    const QWidget *quotes = form.findChild<QWidget *>(QStringLiteral("mainQuoteForm"));
    return quotes && quotes->isVisible() ? onScreen(quotes) : QRect();
}

// Bounding rectangle of the visible charts, gaps between them included: two of 400x300 side by
// side give 800x300. Empty when none is visible.
QRect ScreenSteps::chartsArea() const
{
    QRect charts;
    for (const QdDisplayManagerWidget *chart : form.findChildren<QdDisplayManagerWidget *>()) {
        if (chart->isVisible())
            charts |= onScreen(chart);
    }
    return charts;
}

// Without the folder variable it returns at once, and the pacer is not checked either. The grab
// takes the whole primary screen, so the windows in front are in the picture; the name's suffix
// decides the image format.
void ScreenSteps::shoot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("VK_CLIENT_RUN_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Layouts settle through posted requests; a repaint that no input asked
    // for waits for the main window's pacer.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const RepaintPacer *pacer = form.findChild<RepaintPacer *>();
    ASSERT_NE(pacer, nullptr);
    ASSERT_TRUE(waitFor([&] { return !pacer->holdsRepaints(); }, kLimitMs));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name))) << name.toStdString();
}
