/*
 * Drives the chart widget with synthetic mouse, wheel and key events and checks the drawings, bar
 * window, pane weights and signals that result. InteractionRig loads the bars, turns fractions of
 * the main pane into pixels and records the tool and order signals. Tests that set the bar window
 * or pane weights by hand call relayout() before reading positions, because pixel rectangles
 * follow from the layout. Many expected numbers rest on the starting bar width of 12 pixels, so a
 * drag of 36 pixels means three bars.
 */
#include "ChartWidgetRig.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QuoteDisplay;

namespace {

// A 659 × 400 K-line chart of 300 one-minute bars showing the newest 48.
struct InteractionRig : ChartWidgetRig
{
    // The spies connect to the widget that the base class has already built, and they exist before
    // the bars are loaded.
    InteractionRig()
        : ChartWidgetRig(659, 400)
        , toolChanges(widget, &QdQuoteDisplayWidget::drawToolChanged)
        , orders(widget, SIGNAL(signalOrder(bool, double)))
    {
        load(minuteBars(kFirstDay, 300));
    }

    // The first axis is the main pane. The rectangle is fetched anew on each call, so it follows a
    // relayout.
    QRectF inner() { return view().document.axes.front().plotRect; }
    // A point in the main pane, a fraction across and down it.
    QPoint at(double fx, double fy)
    {
        // Fractions keep the clicks inside the plot whatever space the labels take; fy grows
        // downwards, so a larger value means a lower price.
        const QRectF r = inner();
        return QPoint(int(r.left() + fx * r.width()), int(r.top() + fy * r.height()));
    }
    void click(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(widget, button, Qt::NoModifier, pos);
        QTest::mouseRelease(widget, button, Qt::NoModifier, pos);
    }
    void drag(const QPoint &from, const QPoint &to)
    {
        // Press, move and release are sent apart, and the move carries the held button, because a
        // move without it is mere hovering.
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        move(to, Qt::LeftButton);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
    }
    void wheel(int delta, int times)
    {
        for (int i = 0; i < times; ++i) {
            // The position is fixed inside the main pane. A delta of 120 is one notch of an
            // ordinary wheel, and a positive one zooms in. sendEvent delivers at once, so the
            // effect can be checked right after the loop.
            QWheelEvent event(QPointF(400, 100), QPointF(widget->mapToGlobal(QPoint(400, 100))), QPoint(0, 0),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &event);
        }
    }
    // A widget without a drawing list counts as having no drawings.
    int drawings() { return widget->getDrawObjects() ? widget->getDrawObjects()->size() : 0; }

    QSignalSpy toolChanges;
    QSignalSpy orders;
};

// Each click after the first stores one segment and starts the next at the same point, so three
// distinct points give two segments. The right click ends the line without adding its own
// position.
TEST(QdChartInteraction, SegmentToolDrawsAPolylineUntilARightClick)
{
    InteractionRig rig;
    rig.widget->setDrawTool(QdDrawToolSegment);
    rig.click(rig.at(0.2, 0.2));
    EXPECT_TRUE(rig.widget->isCreatingDrawObject());
    rig.click(rig.at(0.4, 0.5));
    rig.click(rig.at(0.6, 0.3));
    rig.click(rig.at(0.6, 0.3));  // the same point again stores nothing
    EXPECT_EQ(rig.drawings(), 2);
    EXPECT_TRUE(rig.widget->isCreatingDrawObject());
    rig.click(rig.at(0.8, 0.8), Qt::RightButton);
    EXPECT_FALSE(rig.widget->isCreatingDrawObject());
    EXPECT_EQ(rig.widget->getDrawTool(), QdDrawToolNone);
    EXPECT_EQ(rig.drawings(), 2);
    // One signal for choosing the tool and one for the return to none; the clicks between them
    // emit nothing.
    ASSERT_EQ(rig.toolChanges.size(), 2);
    EXPECT_EQ(rig.toolChanges.last().at(0).value<QdDrawToolType>(), QdDrawToolNone);
    const QdDrawObjectParam first = rig.widget->getDrawObjects()->at(0);
    const QdDrawObjectParam second = rig.widget->getDrawObjects()->at(1);
    // The joint is compared in time and price, the stored form of an anchor, so the segments meet
    // at every zoom.
    EXPECT_EQ(first.time2, second.time1);
    EXPECT_EQ(first.price2, second.price1);
}

// These tools need just two anchors. Moving the mouse between the clicks must not finish the
// drawing; the second click stores it, selects it and puts the tool back to none.
TEST(QdChartInteraction, OtherToolsFinishOnTheSecondClick)
{
    for (QdDrawToolType tool : {QdDrawToolRay, QdDrawToolCircle, QdDrawToolRectangle}) {
        InteractionRig rig;
        rig.widget->setDrawTool(tool);
        rig.click(rig.at(0.3, 0.3));
        rig.move(rig.at(0.5, 0.6));
        EXPECT_TRUE(rig.widget->isCreatingDrawObject());
        rig.click(rig.at(0.6, 0.7));
        EXPECT_EQ(rig.drawings(), 1) << tool;
        EXPECT_FALSE(rig.widget->isCreatingDrawObject());
        EXPECT_EQ(rig.widget->getDrawTool(), QdDrawToolNone);
        EXPECT_EQ(rig.widget->getDrawObjects()->at(0).toolType, tool);
        EXPECT_TRUE(rig.widget->hasSelectedDrawObject());
        ASSERT_EQ(rig.toolChanges.size(), 2);
        EXPECT_EQ(rig.toolChanges.last().at(0).value<QdDrawToolType>(), QdDrawToolNone);
    }
}

// Two identical rectangles lie on top of each other, so only their order in the list can decide
// which one a click hits. The widget works on the shared list itself, which lets the test read
// results from, and set the lock in, its own pointer.
TEST(QdChartInteraction, LaterDrawingWinsAndLockedOnesStay)
{
    InteractionRig rig;
    auto list = std::make_shared<QList<QdDrawObjectParam>>();
    for (int i = 0; i < 2; ++i) {
        QdDrawObjectParam rectangle;
        rectangle.toolType = QdDrawToolRectangle;
        rectangle.time1 = (*rig.bars)[260].startTime;
        rectangle.time2 = (*rig.bars)[290].startTime;
        rectangle.price1 = 104;
        rectangle.price2 = 106;
        list->append(rectangle);
    }
    (*list)[1].locked = true;
    rig.widget->setDrawObjects(list);
    // This corner mixes the two anchors: the time of anchor 1 with the price of anchor 2. Bar 260
    // is within the newest 48 bars, 252 to 299, and so on screen.
    const QPoint corner = rig.view().mapToPoint((*rig.bars)[260].startTime, 106).toPoint();
    EXPECT_TRUE(rig.widget->selectDrawObjectAt(corner));
    EXPECT_TRUE(rig.widget->isSelectedDrawObjectLocked());

    // Dragging the locked one moves nothing; it cannot be deleted singly.
    rig.drag(corner, corner + QPoint(24, 30));
    EXPECT_EQ(list->at(1).time1, (*rig.bars)[260].startTime);
    EXPECT_EQ(list->at(1).price2, 106);
    EXPECT_FALSE(rig.widget->deleteSelectedDrawObject());

    // Unlocked, the same drag moves anchor 1 of the later drawing.
    EXPECT_TRUE(rig.widget->setSelectedDrawObjectLocked(false));
    // 24 pixels are two bars, hence 262. The drag is level so that only the time changes.
    rig.drag(corner, corner + QPoint(24, 0));
    EXPECT_EQ(list->at(1).time1, (*rig.bars)[262].startTime);
    EXPECT_EQ(list->at(0).time1, (*rig.bars)[260].startTime);

    (*list)[1].locked = true;
    // Only the rectangle at index 0 is unlocked, so one is removed and the locked one moves up to
    // index 0.
    EXPECT_EQ(rig.widget->deleteUnlockedDrawObjects(), 1);
    ASSERT_EQ(list->size(), 1);
    EXPECT_TRUE(list->at(0).locked);
}

// Dragging to the right brings older bars into view, so the shift is subtracted: 36 pixels take
// the first bar from 100 to 97, and -24 pixels take it to 102. Both ends of the window move
// together, so the number of bars shown stays the same.
TEST(QdChartInteraction, DragPansWholeBars)
{
    struct Case
    {
        int pixels;
        int bars;
    };
    // 12-pixel bars: 36 px is three bars, 5 px is less than half a bar.
    for (const Case &c : {Case{36, 3}, Case{5, 0}, Case{-24, 0}}) {
        InteractionRig rig;
        rig.view().setBarWindow(100, 147);
        rig.view().relayout();
        // As many bars as fit beside the price labels.
        const int first = rig.view().context.barWindowFirst;
        // Read back after the layout, which may fit fewer bars than were asked for.
        const int last = rig.view().context.barWindowLast;
        ASSERT_EQ(first, 100);
        const QPoint from = rig.at(0.5, 0.5);
        rig.drag(from, from + QPoint(c.pixels, 0));
        const int shift = c.pixels < 0 ? -2 : c.bars;
        EXPECT_EQ(rig.view().context.barWindowFirst, first - shift) << c.pixels;
        EXPECT_EQ(rig.view().context.barWindowLast, last - shift) << c.pixels;
    }
}

// History may be added inside the callback or later, during the same drag, and both ways must end
// in the same view. The 200 older bars push the old first bar to index 200. A pan of 60 pixels is
// five bars, so the window then starts at 195, and at 194 after 72 pixels.
TEST(QdChartInteraction, PanPastTheOldestBarAsksForHistoryOnce)
{
    for (bool synchronous : {true, false}) {
        InteractionRig rig;
        std::vector<QdNeedDataArgs> requests;
        rig.widget->setOnNeedData([&](QdNeedDataArgs &args) {
            // Copied before the new bars go in, so the anchor checked below is the one the widget
            // asked with.
            requests.push_back(args);
            if (synchronous)
                rig.bars->UpdateBars(minuteBars(kFirstDay.addDays(-5), 200));
        });
        rig.view().setBarWindow(0, 47);
        rig.view().relayout();
        // Kept as a time because the bar's index changes once older bars are put in front of it.
        const QDateTime shown = (*rig.bars)[0].startTime;
        const QPoint from = rig.at(0.5, 0.5);
        QTest::mousePress(rig.widget, Qt::LeftButton, Qt::NoModifier, from);
        rig.move(from + QPoint(60, 0), Qt::LeftButton);
        ASSERT_EQ(requests.size(), 1u) << synchronous;
        EXPECT_EQ(requests[0].count, 200);
        EXPECT_EQ(requests[0].anchor, shown);
        if (!synchronous) {
            // The answer arrives while the mouse is still down.
            rig.bars->UpdateBars(minuteBars(kFirstDay.addDays(-5), 200));
            rig.widget->updateData();
        }
        // Five bars panned: the window starts five bars before the old first.
        EXPECT_EQ((*rig.bars)[rig.view().context.barWindowFirst + 5].startTime, shown) << synchronous;
        rig.move(from + QPoint(72, 0), Qt::LeftButton);
        EXPECT_EQ((*rig.bars)[rig.view().context.barWindowFirst + 6].startTime, shown) << synchronous;
        QTest::mouseRelease(rig.widget, Qt::LeftButton, Qt::NoModifier, from + QPoint(72, 0));
        // The further move has enough bars by now and must not ask again.
        EXPECT_EQ(requests.size(), 1u);
    }
}

// Dragging a border shifts weight from one pane to the other, so the sum stays the same. Both
// targets lie 50 pixels outside the panes, and the border has to stop before them: 35 pixels below
// the upper pane's top, or where the lower pane still has its minimum height.
TEST(QdChartInteraction, PaneBorderStopsShortOfThePaneEdges)
{
    InteractionRig rig;
    rig.widget->getDocument().addAxis();
    rig.view().relayout();
    QdAxisClass &upper = rig.view().document.axes[0];
    QdAxisClass &lower = rig.view().document.axes[1];
    const int sum = upper.weight + lower.weight;
    const int top = int(upper.rect.top());
    const int bottom = int(lower.rect.bottom());
    const int border = int(std::lround(lower.rect.top()));
    struct Case
    {
        int target;
        int stop;
    };
    // The lower pane keeps room for its title line and its labels.
    const int lowest = bottom - rig.view().document.topMargin - int(QdDocumentClass::minimumIndicatorPlotHeight);
    for (const Case &c : {Case{top - 50, top + 35}, Case{bottom + 50, lowest}}) {
        // The first case moves the border, so the weights are put back and laid out again;
        // otherwise the second press would miss it.
        upper.weight = 300000;
        lower.weight = 100000;
        rig.view().relayout();
        rig.drag(QPoint(300, border), QPoint(300, c.target));
        EXPECT_EQ(upper.weight + lower.weight, sum);
        rig.view().relayout();
        // The tolerance covers the rounding between whole mouse pixels, weights and the fractional
        // rectangle.
        EXPECT_NEAR(lower.rect.top(), c.stop, 1.5) << c.target;
    }
}

// With both panes within 60 pixels there is no room to share out, so a drag has to leave the
// weights alone. The plain rig is used because InteractionRig has a fixed height of 400.
TEST(QdChartInteraction, PaneBorderOfShortPanesDoesNotMove)
{
    ChartWidgetRig rig(659, 90);
    rig.load(minuteBars(kFirstDay, 300));
    rig.widget->getDocument().addAxis();
    rig.view().relayout();
    QdAxisClass &lower = rig.view().document.axes[1];
    ASSERT_LE(rig.view().document.axes[1].rect.bottom() - rig.view().document.axes[0].rect.top(), 60);
    const int border = int(lower.rect.top());
    QTest::mousePress(rig.widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, border));
    rig.move(QPoint(300, border - 20), Qt::LeftButton);
    QTest::mouseRelease(rig.widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, border - 20));
    EXPECT_EQ(lower.weight, 100000);
}

// From 12 pixels the width grows eightfold to 96 and then shrinks 480-fold to 0.2, so the way down
// gets twice the notches. The counts are generous so that the limit ends the zoom, not the number
// of events. Zooming in keeps the newest bar, 299, at the right edge.
TEST(QdChartInteraction, WheelZoomStopsAtTheBarWidthLimits)
{
    InteractionRig rig;
    rig.wheel(120, 60);
    EXPECT_DOUBLE_EQ(rig.view().barWidth, 96.0);
    EXPECT_EQ(rig.view().context.barWindowLast, 299);
    rig.wheel(-120, 120);
    EXPECT_DOUBLE_EQ(rig.view().barWidth, 0.2);
}

// The flag blocks wheel, keys and drags but not setBarWindow() called from code. The window is set
// away from both ends of the data, so a pan of 60 pixels would show as a change of five bars.
TEST(QdChartInteraction, CanMoveFalseFreezesTheView)
{
    InteractionRig rig;
    rig.widget->setCanMove(false);
    rig.view().setBarWindow(100, 147);
    rig.view().relayout();
    rig.wheel(120, 3);
    rig.widget->handleKey(Qt::Key_Up);
    rig.drag(rig.at(0.5, 0.5), rig.at(0.5, 0.5) + QPoint(60, 0));
    EXPECT_EQ(rig.view().barWidth, 12.0);
    EXPECT_EQ(rig.view().context.barWindowFirst, 100);
    EXPECT_EQ(rig.view().dragMode, 0);
}

// The callback answers in place of the user. Both answers emit the signal: yes with the price
// under the mouse, no with a price of 0.
TEST(QdChartInteraction, OrderModeEmitsTheAnswer)
{
    for (bool yes : {false, true}) {
        InteractionRig rig;
        rig.widget->setDrawOrder(true);
        rig.widget->setOrderConfirmation([yes](QWidget *) { return yes; });
        const QPoint point = rig.at(0.5, 0.4);
        rig.move(point);
        // The move and the paint come before the price is read, so that mousePrice belongs to this
        // point and can be compared with the price emitted by the click.
        rig.paint();
        const double price = rig.view().context.mousePrice;
        rig.click(point);
        ASSERT_EQ(rig.orders.size(), 1);
        EXPECT_EQ(rig.orders[0].at(0).toBool(), yes);
        EXPECT_DOUBLE_EQ(rig.orders[0].at(1).toDouble(), yes ? price : 0.0);
        // Below the main pane nothing is asked.
        rig.click(QPoint(point.x(), int(rig.inner().bottom()) + 20));
        EXPECT_EQ(rig.orders.size(), 1);
    }
}

// Right puts the crosshair on the last of the 300 bars, index 299, and two steps left lead to 297.
// The keys leave the crosshair switched on.
TEST(QdChartInteraction, ArrowKeysStepTheCrosshairAndClampAtTheNewestBar)
{
    InteractionRig rig;
    rig.widget->handleKey(Qt::Key_Right);
    QdPaintContextClass &context = rig.view().context;
    auto barAtCursor = [&] {
        // barIndexAtX() works from the context's plotRect, so the main pane's rectangle is lent to
        // it for the call and the former one put back, leaving the view unchanged for the next
        // key.
        const QRectF saved = context.plotRect;
        context.plotRect = rig.inner();
        const int index = context.barIndexAtX(rig.view().cursorPos.x());
        context.plotRect = saved;
        return index;
    };
    EXPECT_EQ(barAtCursor(), 299);
    rig.widget->handleKey(Qt::Key_Left);
    rig.widget->handleKey(Qt::Key_Left);
    EXPECT_EQ(barAtCursor(), 297);
    EXPECT_TRUE(rig.widget->getShowMouseLine());
}

TEST(QdChartInteraction, DoubleClickTogglesTheCrosshair)
{
    InteractionRig rig;
    EXPECT_TRUE(rig.widget->getShowMouseLine());
    QTest::mouseDClick(rig.widget, Qt::LeftButton, Qt::NoModifier, rig.at(0.5, 0.5));
    EXPECT_FALSE(rig.widget->getShowMouseLine());
}

} // namespace
