/*
 * Turns mouse and key input into changes of the view, the pane weights and the drawings.
 * view.dragMode carries a gesture from press to release: 0 for none, 1 for a pan, 2 for a pane
 * resize, 3 for a drawing being dragged. A press picks the mode, move acts on it, and release
 * clears it and lays the view out again. A resize also keeps pointers to its two panes; they point
 * into view.document.axes and hold only as long as that vector keeps its elements in place.
 */
#include "quotedisplay/QdChartInteraction.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdDrawingEditor.h"

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

namespace {

// Pixels within which a press or hover counts as on a pane border.
constexpr double kBorderGrip = 5.0;
// Panes closer than this together cannot be resized.
constexpr int kMinResizeSpan = 60;
// Pixels a border drag leaves at least between the main pane's top and the border.
constexpr int kUpperKeep = 35;
// One notch of 120 gives 120 / -1200 = -0.1, the step of the Up key.
constexpr double kWheelDivisor = -1200.0;
constexpr double kKeyZoom = 0.1;

} // namespace

QdChartInteraction::QdChartInteraction(QdChartView &chartView, QdDrawingEditor &editor, Host widget)
    : view(chartView)
    , drawings(editor)
    , host(std::move(widget))
{
}

void QdChartInteraction::key(int key)
{
    QPoint point;
    switch (key) {
    case Qt::Key_End:
        view.scrollToEnd();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (view.stepCrosshair(key == Qt::Key_Left ? -1 : 1, point))
            host.moveCursor(point);
        break;
    case Qt::Key_Up:
        view.zoomAt(view.bounds().right() - 5, -kKeyZoom);
        break;
    case Qt::Key_Down:
        view.zoomAt(view.bounds().right() - 5, kKeyZoom);
        break;
    case Qt::Key_PageUp:
        view.pageBy(-1);
        break;
    case Qt::Key_PageDown:
        view.pageBy(1);
        break;
    default:
        break;
    }
}

void QdChartInteraction::press(Qt::MouseButton button, const QPoint &pos)
{
    view.cursorPos = pos;
    switch (button) {
    case Qt::LeftButton:
        leftPress(pos);
        break;
    case Qt::RightButton:
        if (drawings.rightPress())
            return;
        break;
    case Qt::MiddleButton:
        if (view.canMove) {
            view.dragMode = 1;
            host.setCursor(Qt::OpenHandCursor);
        }
        break;
    default:
        break;
    }
    view.savePress(pos);
}

void QdChartInteraction::leftPress(const QPoint &pos)
{
    if (drawings.toolPress(pos))
        return;
    // While a drawing is being created a press cannot select another one. A hit takes the press
    // even when it starts no drag.
    if (!drawings.isCreating() && selectionPress(pos))
        return;
    if (orderPress(pos))
        return;
    if (borderPress(pos))
        return;
    if (view.canMove) {
        view.dragMode = 1;
        host.setCursor(Qt::OpenHandCursor);
    }
}

bool QdChartInteraction::selectionPress(const QPoint &pos)
{
    const QdDrawingEditor::Selection selection = drawings.selectionPress(pos);
    if (selection.dragging) {
        view.dragMode = 3;
        setCursorForPart(selection.part, true);
    }
    return selection.hit;
}

bool QdChartInteraction::orderPress(const QPoint &pos)
{
    if (!view.drawOrder || view.document.axes.empty())
        return false;
    const QRectF inner = view.document.axes.front().plotRect;
    if (!(inner.top() < pos.y() && pos.y() < inner.bottom()))
        return false;
    // The price is the one the cursor layer last stored in context.mousePrice for the main pane. A
    // refusal is reported too, with false and 0, and the press counts as taken either way.
    if (host.confirmOrder())
        host.order(true, view.context.mousePrice);
    else
        host.order(false, 0.0);
    return true;
}

bool QdChartInteraction::borderPress(const QPoint &pos)
{
    std::vector<QdAxisClass> &axes = view.document.axes;
    for (size_t i = 1; i < axes.size(); ++i) {
        // Strictly less than the grip: a border at 300 takes presses from 296 to 304. The weights
        // are saved because resizePanes works from those at the press, not from those of the last
        // move.
        if (std::fabs(pos.y() - axes[i].rect.top()) < kBorderGrip) {
            resizeUpper = &axes[i - 1];
            resizeLower = &axes[i];
            resizeUpperWeight = resizeUpper->weight;
            resizeLowerWeight = resizeLower->weight;
            view.dragMode = 2;
            host.setCursor(Qt::SplitVCursor);
            return true;
        }
    }
    return false;
}

void QdChartInteraction::move(const QPoint &pos)
{
    view.cursorPos = pos;
    followRule(pos);
    if (drawings.followCursor(pos))
        return;
    switch (view.dragMode) {
    case 1:
        view.panTo(pos);
        break;
    case 2:
        // resizePanes changes the weights without asking for a repaint; hover does that.
        resizePanes(pos);
        hover(pos);
        break;
    case 3:
        setCursorForPart(drawings.heldPart(), true);
        if (drawings.dragTo(pos))
            host.repaint();
        break;
    default:
        hover(pos);
        break;
    }
}

void QdChartInteraction::followRule(const QPoint &pos)
{
    if (!view.context.barWindowActive() || view.document.axes.empty())
        return;
    const QRectF inner = view.document.axes.front().plotRect;
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    const double w = view.panBarWidth();
    const double line = inner.right() - w;
    // A pan stops the following once the cursor is more than a bar's width left of the plot's
    // right edge. Without a pan, a cursor right of that line sets it by whether the last bar is in
    // the window: of 500 bars, barWindowLast 499 gives true and 480 false.
    if (view.dragMode == 1) {
        if (pos.x() < line)
            view.followNewest = false;
    } else if (pos.x() >= line) {
        view.followNewest = view.context.barWindowLast >= view.context.barWindowList->getCount() - 1;
    }
}

void QdChartInteraction::resizePanes(const QPoint &pos)
{
    if (!resizeUpper || !resizeLower)
        return;
    const int top = int(resizeUpper->rect.top());
    const int bottom = int(resizeLower->rect.bottom());
    // A border drag never makes an indicator pane too low to be shown.
    const int indicatorKeep =
        view.document.topMargin + int(std::ceil(QdDocumentClass::minimumIndicatorPlotHeight));
    const int upperKeep = resizeUpper->index == 0 ? kUpperKeep : indicatorKeep;
    // Past this test the span exceeds what both panes must keep, so the clamp's lower bound stays
    // below its upper one, as std::clamp requires.
    if (bottom - top <= std::max(kMinResizeSpan, upperKeep + indicatorKeep))
        return;
    const int y = std::clamp(pos.y(), top + upperKeep, bottom - indicatorKeep);
    const int64_t sum = int64_t(resizeUpperWeight) + resizeLowerWeight;
    // What one pane gains the other loses, so the rest keep their share. Weights 3000 and 1000
    // over 400 pixels, dragged 40 down, give d = 40 * 4000 / 400 = 400, so 3400 and 600. The
    // 64-bit sum keeps the product from overflowing.
    const int d = int((y - view.pressPos.y()) * sum / (bottom - top));
    resizeUpper->weight = resizeUpperWeight + d;
    resizeLower->weight = resizeLowerWeight - d;
}

void QdChartInteraction::hover(const QPoint &pos)
{
    const QdDrawHitResult found = drawings.hitTest(pos);
    if (found.index >= 0) {
        setCursorForPart(found.part, false);
    } else {
        bool border = false;
        const std::vector<QdAxisClass> &axes = view.document.axes;
        for (size_t i = 1; i < axes.size() && !border; ++i)
            border = std::fabs(pos.y() - axes[i].rect.top()) < kBorderGrip;
        host.setCursor(border ? Qt::SplitVCursor : Qt::ArrowCursor);
    }
    host.repaint();
}

void QdChartInteraction::setCursorForPart(int part, bool pressed)
{
    if (part == 3)
        host.setCursor(pressed ? Qt::SizeAllCursor : Qt::PointingHandCursor);
    else if (part == 1 || part == 2)
        host.setCursor(pressed ? Qt::SizeFDiagCursor : Qt::ClosedHandCursor);
    else
        host.setCursor(Qt::ArrowCursor);
}

void QdChartInteraction::release()
{
    drawings.release();
    view.dragMode = 0;
    view.panShift = 0;
    resizeUpper = resizeLower = nullptr;
    host.setCursor(Qt::ArrowCursor);
    view.relayout();
    host.repaint();
}

void QdChartInteraction::doubleClick()
{
    view.showMouseLine = !view.showMouseLine;
    host.repaint();
}

void QdChartInteraction::wheel(double x, int delta)
{
    view.zoomAt(x, delta / kWheelDivisor);
}

void QdChartInteraction::leave()
{
    // In the widget's corner neither crosshair line is drawn, since both need the cursor strictly
    // inside the plot.
    view.cursorPos = QPoint(0, 0);
    host.repaint();
}

} // namespace QuoteDisplay
