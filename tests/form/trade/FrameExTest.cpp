/*
 * Checks that a frame reports mouse input as signals. The first test sends presses and releases
 * through the native window, so Qt picks the receiver as it would for a user, and a counting
 * parent shows whether the frame consumed the event or let it through. The second test hands
 * events straight to the frame and expects one signal for each.
 */
#include "form/trade/FrameEx.h"

#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Counts the mouse events that reach the frame's parent.
class CountingParent : public QWidget
{
public:
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

} // namespace

TEST(FrameExTest, ClickIsTheReleaseWhereverItHappens)
{
    struct Case
    {
        QPoint press;
        QPoint release;
        int pressed;
        int clicked;
    };
    // The frame covers (10,10)-(109,59) of its window.
    const Case cases[] = {
        {{50, 30}, {50, 30}, 1, 1},
        {{50, 30}, {180, 150}, 1, 1},
        {{180, 150}, {50, 30}, 0, 0},
    };
    for (const Case &c : cases) {
        // The parent is declared before the frame so that the frame is destroyed first and
        // detaches itself; in the other order the parent would delete an object on the stack.
        CountingParent parent;
        parent.resize(200, 200);
        FrameEx frame(&parent);
        frame.setGeometry(10, 10, 100, 50);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

        int pressed = 0;
        int clicked = 0;
        QObject::connect(&frame, &FrameEx::mousePressed, [&](QMouseEvent *) { ++pressed; });
        QObject::connect(&frame, &FrameEx::mouseClicked, [&](QMouseEvent *) { ++clicked; });
        QWindow *window = parent.windowHandle();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, c.press);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, c.release);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(clicked, c.clicked);
        // What the frame took never reaches the parent.
        EXPECT_EQ(parent.presses, 1 - c.pressed);
        EXPECT_EQ(parent.releases, 1 - c.clicked);
    }
}

TEST(FrameExTest, EachHandlerRaisesItsSignal)
{
    FrameEx frame;
    frame.resize(100, 50);
    // The order-entry widget tracks the mouse; without it a move with no button
    // never reaches a widget.
    frame.setMouseTracking(true);
    QMouseEvent *doubleClickedWith = nullptr;
    QObject::connect(&frame, &FrameEx::mouseDoubleClicked, [&](QMouseEvent *event) { doubleClickedWith = event; });
    int moved = 0;
    int entered = 0;
    int left = 0;
    QObject::connect(&frame, &FrameEx::mouseMoved, [&](QMouseEvent *) { ++moved; });
    QObject::connect(&frame, &FrameEx::mouseEntered, [&](QEvent *) { ++entered; });
    QObject::connect(&frame, &FrameEx::mouseLeaved, [&](QEvent *) { ++left; });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the events may live on the stack and the counts are
    // final right after.
    QCoreApplication::sendEvent(&frame, &dbl);
    QCoreApplication::sendEvent(&frame, &move);
    QCoreApplication::sendEvent(&frame, &enter);
    QCoreApplication::sendEvent(&frame, &leave);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
    // The signal passes on the very event it was raised for, not a copy.
    EXPECT_EQ(doubleClickedWith, &dbl);
}
