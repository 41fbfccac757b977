#include "form/DragTabWidget.h"

#include "form/DragTabBar.h"
#include "form/DragTabPopup.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three pages in a shown tab widget; the close question and the platform drag
// are replaced: the drag ends with the cursor at dragEnd.
class DragTabWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The answer is read at the time of the question, so a test may change it between two
        // closes.
        DragTabWidget::setConfirmBox([this](QWidget *, const QString &title, const QString &text) {
            questions << title + ":" + text;
            return answer;
        });
        // Returns at once where a real drag would block; the cursor's position is what tells the
        // widget how the drag ended.
        DragTabWidget::setDragRunner([this](QDrag *) {
            ++drags;
            QCursor::setPos(dragEnd);
        });
        tabs = std::make_unique<DragTabWidget>(nullptr);
        for (const QString &name : QStringList{"主工作区", "工作区1", "工作区2"}) {
            auto *page = new QWidget;
            // Name and title differ on purpose: pageChanged carries the object name, while tab
            // texts and popup titles carry the window title.
            page->setObjectName(name);
            page->setWindowTitle(name + "标题");
            tabs->addTab(page, page->windowTitle());
        }
        tabs->setGeometry(100, 100, 800, 600);
        tabs->show();
        bar = static_cast<DragTabBar *>(tabs->tabBar());
    }

    void TearDown() override
    {
        tabs.reset();
        DragTabWidget::setConfirmBox(nullptr);
        DragTabWidget::setDragRunner(nullptr);
    }

    void mouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QPoint barPoint(int index) const { return bar->tabRect(index).center(); }
    QPoint outsideBar() const { return bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() + 200)); }
    QPoint overBar() const { return bar->mapToGlobal(barPoint(0)); }

    // Skips the mouse gesture and asks for the drag directly. The answer is null if no popup came
    // of it.
    DragTabPopup *popOut(int index)
    {
        dragEnd = outsideBar();
        emit bar->beginDragOut(index);
        return tabs->findChild<DragTabPopup *>();
    }

    // The floating window moved by its title bar with the cursor, 10 pixels
    // below and right of its corner.
    void moveFloating(DragTabPopup *popup, QPoint cursor)
    {
        // The cursor goes first, so that the window's move is seen with the cursor already at its
        // new place.
        QCursor::setPos(cursor);
        popup->move(cursor - QPoint(10, 10));
        QCoreApplication::processEvents();
    }

    QStringList questions;
    bool answer = true;
    int drags = 0;
    QPoint dragEnd;
    std::unique_ptr<DragTabWidget> tabs;
    DragTabBar *bar = nullptr;
};

TEST_F(DragTabWidgetTest, OneDragOutPerPress)
{
    QSignalSpy out(bar, &DragTabBar::beginDragOut);
    // An end over the bar keeps the tab, so index 1 stays valid for the second press.
    dragEnd = overBar();
    tabs->setCurrentIndex(1);
    mouse(bar, QEvent::MouseButtonPress, barPoint(1), Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, barPoint(1) + QPoint(5, 0), Qt::LeftButton);
    EXPECT_EQ(out.size(), 0);
    mouse(bar, QEvent::MouseMove, QPoint(barPoint(1).x(), bar->height() + 40), Qt::LeftButton);
    // Coming back and leaving again on the other side, with the button still down, must not start
    // a second drag.
    mouse(bar, QEvent::MouseMove, barPoint(1), Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, QPoint(barPoint(1).x(), -40), Qt::LeftButton);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.first().first().toInt(), 1);
    EXPECT_EQ(drags, 1);
    // Ended over the bar: the tab stays.
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->findChild<DragTabPopup *>(), nullptr);

    // The release and a new press allow the next drag out.
    mouse(bar, QEvent::MouseButtonRelease, barPoint(1), Qt::NoButton);
    mouse(bar, QEvent::MouseButtonPress, barPoint(1), Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, QPoint(barPoint(1).x(), bar->height() + 40), Qt::LeftButton);
    EXPECT_EQ(out.size(), 2);
}

TEST_F(DragTabWidgetTest, DragEndingOffTheBarFloatsThePageAtTheCursor)
{
    QWidget *page = tabs->widget(1);
    // Taken before the page leaves the tabs, as the popup has to match the size it had there.
    const QSize size = page->size();
    DragTabPopup *popup = popOut(1);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(popup->page, page);
    EXPECT_EQ(page->parentWidget(), popup);
    EXPECT_EQ(popup->windowTitle(), "工作区1标题");
    EXPECT_EQ(popup->size(), size);
    EXPECT_EQ(popup->pos(), dragEnd - QPoint(10, 10));
    EXPECT_TRUE(popup->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(DragTabWidgetTest, FixedPageHasNoCloseButtonAndStays)
{
    QWidget *main = tabs->widget(0);
    tabs->setFixedPage(main);
    // Neither fixing the same page twice nor passing null may undo the first call.
    tabs->setFixedPage(main);
    tabs->setFixedPage(nullptr);
    EXPECT_EQ(bar->tabButton(0, QTabBar::RightSide), nullptr);
    emit bar->beginDragOut(0);
    EXPECT_EQ(drags, 0);
    tabs->closeTab(0);
    // The question is asked even for the fixed page, and the page stays although the answer is
    // yes.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(tabs->widget(0), main);
    EXPECT_EQ(tabs->count(), 3);
}

TEST_F(DragTabWidgetTest, CloseAsksAndOnlyOkDestroysThePage)
{
    QPointer<QWidget> page = tabs->widget(2);
    answer = false;
    tabs->closeTab(2);
    EXPECT_EQ(questions, QStringList{"关闭工作区:确认关闭工作区吗？"});
    EXPECT_EQ(tabs->count(), 3);
    answer = true;
    tabs->closeTab(2);
    EXPECT_EQ(tabs->count(), 2);
    // The page is deleted later, not within closeTab, so the pending deletion is delivered here
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    // An index past the last tab changes nothing.
    tabs->closeTab(7);
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(DragTabWidgetTest, CloseButtonOnlyOnTheCurrentTab)
{
    QSignalSpy changed(tabs.get(), &DragTabWidget::pageChanged);
    // Page 0 is current at the start, so beginning with 2 makes each step a real change that emits
    // a signal.
    for (int current : {2, 0, 1}) {
        tabs->setCurrentIndex(current);
        // The other tabs keep their buttons, merely hidden, so the pointer is not null here.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(!bar->tabButton(i, QTabBar::RightSide)->isHidden(), i == current) << current << " " << i;
        EXPECT_EQ(changed.last().first().toString(), tabs->widget(current)->objectName());
    }
}

TEST_F(DragTabWidgetTest, FloatingPageDocksAgainWhenLetGoOverTheBar)
{
    QPointer<DragTabPopup> popup = popOut(1);
    ASSERT_NE(popup, nullptr);
    QWidget *page = popup->page;
    struct Case
    {
        QPoint barLocal;
        bool inZone;
    };
    const int barHeight = bar->height();
    // Points are local to the bar. The zone reaches about 10 pixels above it and 30 below, and
    // spans the width of the whole tab widget: at 800 wide, x = 798 is inside and 805 is not.
    const QList<Case> cases{
        {{5, barHeight / 2}, true},
        {{tabs->width() - 2, barHeight / 2}, true},
        {{5, -10}, true},
        {{5, -12}, false},
        {{5, barHeight + 29}, true},
        {{5, barHeight + 32}, false},
        {{tabs->width() + 5, barHeight / 2}, false},
    };
    for (const Case &c : cases) {
        moveFloating(popup, bar->mapToGlobal(c.barLocal));
        EXPECT_EQ(tabs->dropIndicatorShown(), c.inZone) << c.barLocal.x() << "," << c.barLocal.y();
    }
    // Let go outside: the window stays floating.
    QMouseEvent outside(QEvent::NonClientAreaMouseButtonRelease, QPoint(), outsideBar(), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &outside);
    EXPECT_FALSE(popup.isNull());
    EXPECT_FALSE(tabs->dropIndicatorShown());

    // The cursor still stands outside the zone from the last case, so the position carried by the
    // event decides.
    QMouseEvent inside(QEvent::NonClientAreaMouseButtonRelease, QPoint(), overBar(), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(popup, &inside);
    EXPECT_EQ(tabs->count(), 3);
    // The page left from index 1 and comes back at the end.
    EXPECT_EQ(tabs->widget(2), page);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(tabs->tabText(2), "工作区1标题");
    EXPECT_TRUE(waitFor([&] { return popup.isNull(); }));
    EXPECT_FALSE(tabs->dropIndicatorShown());
}

// Under X11 the window manager keeps the release: the drag ends when the
// window's moves settle.
TEST_F(DragTabWidgetTest, SettledMoveOverTheBarDocksThePage)
{
    QPointer<DragTabPopup> popup = popOut(2);
    ASSERT_NE(popup, nullptr);
    QSignalSpy released(popup.data(), &DragTabPopup::dragRelease);
    // Placements that do not follow the cursor are not a drag.
    popup->move(popup->pos() + QPoint(5, 5));
    // The cursor moves 40 pixels and the window 5, so the window is not following it.
    QCursor::setPos(QCursor::pos() + QPoint(40, 0));
    popup->move(popup->pos() + QPoint(5, 5));
    // Waits twice the settling time, long enough for a release wrongly under way to show.
    EXPECT_FALSE(waitFor([&] { return !released.isEmpty(); }, DragTabPopup::releaseSettleMs * 2));

    // Both moves keep the cursor 10 pixels inside the corner, so window and cursor travel
    // together, which counts as a drag. No release event is sent.
    moveFloating(popup, outsideBar() + QPoint(0, 50));
    moveFloating(popup, overBar());
    EXPECT_TRUE(tabs->dropIndicatorShown());
    EXPECT_TRUE(waitFor([&] { return popup.isNull(); }));
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentWidget()->objectName(), "工作区2");
}

TEST_F(DragTabWidgetTest, FloatingWindowReportsItsPageWhenTurnedTo)
{
    DragTabPopup *popup = popOut(1);
    ASSERT_NE(popup, nullptr);
    QSignalSpy changed(tabs.get(), &DragTabWidget::pageChanged);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(popup, &focus);
    mouse(popup, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
    // The window system may add focus events of its own, hence at least two reports, all naming
    // the floating page.
    ASSERT_GE(changed.size(), 2);
    for (const QList<QVariant> &call : changed)
        EXPECT_EQ(call.first().toString(), "工作区1");

    changed.clear();
    // A press inside the tab widget turns back to its own current page.
    mouse(tabs.get(), QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toString(), tabs->currentWidget()->objectName());
}

// With this attribute, closing a page deletes it instead of hiding it.
TEST_F(DragTabWidgetTest, ShownPagesCloseForGood)
{
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->widget(i)->testAttribute(Qt::WA_DeleteOnClose));
}

} // namespace
