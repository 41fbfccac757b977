#include "form/RepaintPacer.h"

#include "support/WaitFor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CountingPane : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Counts the repaints that reach the window (those the pacer lets go).
class RepaintCount : public QObject
{
public:
    int requests = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++requests;
        return false;
    }
};

// A shown window of two panes, with nothing left to paint.
class RepaintPacerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(window.get());
        left = new CountingPane(window.get());
        right = new CountingPane(window.get());
        layout->addWidget(left);
        layout->addWidget(right);
        window->resize(200, 100);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::sendPostedEvents();
        window->installEventFilter(&count);
        left->paints = right->paints = 0;
    }

    std::unique_ptr<QWidget> window;
    CountingPane *left = nullptr;
    CountingPane *right = nullptr;
    RepaintCount count;
};

// Without input, changes that come apart show in one repaint of the window,
// after the hold.
TEST_F(RepaintPacerTest, ChangesOfABurstShowInOneRepaint)
{
    RepaintPacer pacer;
    left->update();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(left->paints, 0);
    right->update();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(waitFor([&] { return left->paints > 0 && right->paints > 0; }));
    EXPECT_EQ(left->paints, 1);
    EXPECT_EQ(right->paints, 1);
    EXPECT_EQ(count.requests, 1);
}

// Just after a mouse or key event the window repaints at once.
TEST_F(RepaintPacerTest, InputRepaintsAtOnce)
{
    RepaintPacer pacer;
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(left, &move);
    left->update();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(left->paints, 1);
}

// A window that goes while its repaint waits leaves nothing behind: a new
// window's repaints are paced like any other.
TEST_F(RepaintPacerTest, AWindowThatGoesWhileHeld)
{
    RepaintPacer pacer;
    left->update();
    QCoreApplication::sendPostedEvents();
    window.reset();
    SetUp();
    left->update();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(left->paints, 0);
    ASSERT_TRUE(waitFor([&] { return left->paints > 0; }));
    EXPECT_EQ(count.requests, 1);
}

} // namespace
