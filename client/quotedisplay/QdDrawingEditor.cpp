/*
 * Turns mouse presses and moves on the chart into new, selected, moved and deleted drawings. While
 * a tool is set, toolPress fixes the anchors and followCursor moves the open end in between;
 * without one, selectionPress picks a drawing, dragTo moves it and release ends the drag.
 * Positions become time and price through the placement, and every stored change is checked with
 * isDrawObjectValid first. The list is shared with whoever set it, and the selection is an index
 * into it.
 */
#include "quotedisplay/QdDrawingEditor.h"

#include "quotedisplay/QdDrawObjectStrategy.h"
#include "quotedisplay/QdDrawObjects.h"
#include "quotedisplay/QdDrawingPlacement.h"

#include <algorithm>

namespace QuoteDisplay {

QdDrawingEditor::QdDrawingEditor(QdDrawingPlacement &chart, ToolChanged changed, std::function<void()> repaintChart)
    : placement(chart)
    , toolChanged(std::move(changed))
    , repaint(std::move(repaintChart))
{
}

// The selection and the held part are indexes into the former list, so they are dropped together
// with it. The chosen tool stays.
void QdDrawingEditor::setDrawObjects(std::shared_ptr<QList<QdDrawObjectParam>> list)
{
    drawObjectList = std::move(list);
    selectedIndex = -1;
    creating = false;
    hit = QdDrawHitResult();
    repaint();
}

std::shared_ptr<QList<QdDrawObjectParam>> QdDrawingEditor::drawObjects() const
{
    return drawObjectList;
}

void QdDrawingEditor::setDrawTool(QdDrawToolType drawTool)
{
    tool = drawTool;
    if (drawTool == QdDrawToolNone) {
        creating = false;
        clearLastClick();
    }
    toolChanged(drawTool);
    repaint();
}

QdDrawToolType QdDrawingEditor::drawTool() const
{
    return tool;
}

bool QdDrawingEditor::isCreating() const
{
    return creating;
}

void QdDrawingEditor::cancelDrawTool()
{
    tool = QdDrawToolNone;
    creating = false;
    clearLastClick();
    hit = QdDrawHitResult();
    toolChanged(QdDrawToolNone);
    repaint();
}

// A miss gives index -1 and thereby clears the selection.
bool QdDrawingEditor::selectAt(const QPoint &point)
{
    selectedIndex = hitTest(point).index;
    repaint();
    return selectedIndex >= 0;
}

bool QdDrawingEditor::hasSelection() const
{
    // The upper bound matters because the shared list can get shorter outside this class, leaving
    // the index past its end.
    return drawObjectList && selectedIndex >= 0 && selectedIndex < drawObjectList->size();
}

bool QdDrawingEditor::isSelectionLocked() const
{
    return hasSelection() && drawObjectList->at(selectedIndex).locked;
}

bool QdDrawingEditor::setSelectionLocked(bool locked)
{
    if (!hasSelection())
        return false;
    (*drawObjectList)[selectedIndex].locked = locked;
    repaint();
    return true;
}

bool QdDrawingEditor::getSelection(QdDrawObjectParam &param) const
{
    if (!hasSelection())
        return false;
    param = drawObjectList->at(selectedIndex);
    return true;
}

bool QdDrawingEditor::setSelection(const QdDrawObjectParam &param)
{
    if (!hasSelection())
        return false;
    QdDrawObjectParam copy = param;
    // Tool type 0 means "keep the present one", so a caller can pass parameters without knowing
    // the tool.
    if (copy.toolType == 0)
        copy.toolType = drawObjectList->at(selectedIndex).toolType;
    copy.width = std::max(copy.width, 1);
    // Checked on the copy, so a refused edit leaves the stored drawing as it was.
    if (!isDrawObjectValid(copy))
        return false;
    (*drawObjectList)[selectedIndex] = copy;
    repaint();
    return true;
}

bool QdDrawingEditor::deleteSelection()
{
    if (!hasSelection() || drawObjectList->at(selectedIndex).locked)
        return false;
    drawObjectList->removeAt(selectedIndex);
    selectedIndex = -1;
    repaint();
    return true;
}

int QdDrawingEditor::deleteUnlocked()
{
    if (!drawObjectList)
        return 0;
    int removed = 0;
    // Runs backwards because removeAt shifts the later entries down; going forwards, removing
    // entry 1 would move entry 2 into its place and skip it.
    for (int i = drawObjectList->size() - 1; i >= 0; --i) {
        if (!drawObjectList->at(i).locked) {
            drawObjectList->removeAt(i);
            ++removed;
        }
    }
    selectedIndex = -1;
    if (removed > 0)
        repaint();
    return removed;
}

// Returns false when no tool is set or the position gives no valid time, leaving the press to the
// caller. Otherwise the first press starts a drawing and the second completes it.
bool QdDrawingEditor::toolPress(const QPoint &pos)
{
    if (tool == QdDrawToolNone || !placement.canPlaceAt(pos))
        return false;
    double price = 0.0;
    const QDateTime time = placement.pointToChart(QPointF(pos), price);
    if (!time.isValid())
        return false;
    // Segments are chained: each end is the start of the next, so presses at A, B and C give A-B
    // and B-C, and the tool stays on until it is cancelled. A second press on the same anchor adds
    // nothing and the chain goes on from the old start.
    if (tool == QdDrawToolSegment) {
        if (creating && lastClickTime.isValid()) {
            newObject.time1 = lastClickTime;
            newObject.price1 = lastClickPrice;
            newObject.time2 = time;
            newObject.price2 = price;
            if (isDrawObjectValid(newObject)) {
                appendAndSelect(newObject);
                lastClickTime = time;
                lastClickPrice = price;
                // Both anchors are put together again, so the next segment stays invalid, and thus
                // unpainted, until the cursor moves away.
                newObject.time1 = newObject.time2 = time;
                newObject.price1 = newObject.price2 = price;
            }
        } else {
            lastClickTime = time;
            lastClickPrice = price;
            startCreation(time, price);
        }
    } else if (creating) {
        newObject.time2 = time;
        newObject.price2 = price;
        if (isDrawObjectValid(newObject))
            appendAndSelect(newObject);
        // The other tools are finished after the second press, even when identical anchors kept
        // the drawing from being added.
        creating = false;
        tool = QdDrawToolNone;
        toolChanged(QdDrawToolNone);
    } else {
        startCreation(time, price);
    }
    repaint();
    return true;
}

// Begins with both anchors at the press; followCursor then moves the second. The selection is
// cleared so that no older drawing stays selected meanwhile.
void QdDrawingEditor::startCreation(const QDateTime &time, double price)
{
    creating = true;
    newObject = QdDrawObjectParam();
    newObject.toolType = tool;
    newObject.time1 = newObject.time2 = time;
    newObject.price1 = newObject.price2 = price;
    selectedIndex = -1;
}

void QdDrawingEditor::appendAndSelect(const QdDrawObjectParam &param)
{
    // A chart that was given no list gets one with its first drawing; drawObjects returns it from
    // then on.
    if (!drawObjectList)
        drawObjectList = std::make_shared<QList<QdDrawObjectParam>>();
    drawObjectList->append(param);
    selectedIndex = drawObjectList->size() - 1;
}

QdDrawingEditor::Selection QdDrawingEditor::selectionPress(const QPoint &pos)
{
    Selection selection;
    const QdDrawHitResult found = hitTest(pos);
    selectedIndex = found.index;
    if (found.index < 0) {
        hit = QdDrawHitResult();
        return selection;
    }
    selection.hit = true;
    selection.part = found.part;
    hit = found;
    // A locked drawing is selected but not held: with hit cleared, its index -1 no longer equals
    // selectedIndex and dragTo refuses to move it.
    if (drawObjectList->at(found.index).locked) {
        hit = QdDrawHitResult();
    } else {
        // The drawing as it was at the press. dragTo computes every position from this copy, so
        // rounding doesn't add up over the mouse moves.
        dragStart = drawObjectList->at(found.index);
        dragStartTime = placement.pointToChart(QPointF(pos), dragStartPrice);
        selection.dragging = dragStartTime.isValid();
    }
    repaint();
    return selection;
}

// Gives up the drawing in progress and the tool with it. Segments already added by the chain stay
// in the list. False means that nothing was being created and the press is free for other uses.
bool QdDrawingEditor::rightPress()
{
    if (!creating || tool == QdDrawToolNone)
        return false;
    creating = false;
    clearLastClick();
    newObject = QdDrawObjectParam();
    tool = QdDrawToolNone;
    toolChanged(QdDrawToolNone);
    repaint();
    return true;
}

bool QdDrawingEditor::followCursor(const QPoint &pos)
{
    if (!creating)
        return false;
    double price = 0.0;
    const QDateTime time = placement.pointToChart(QPointF(pos), price);
    // Where the position has no valid time, the open end stays at its last place.
    if (time.isValid()) {
        newObject.time2 = time;
        newObject.price2 = price;
    }
    repaint();
    return true;
}

// Works only between a selectionPress that took hold of an unlocked drawing and release. It
// doesn't repaint; true tells the caller that the stored drawing was replaced.
bool QdDrawingEditor::dragTo(const QPoint &pos)
{
    if (!hasSelection() || selectedIndex != hit.index)
        return false;
    double price = 0.0;
    const QDateTime time = placement.pointToChart(QPointF(pos), price);
    if (!time.isValid() || !dragStartTime.isValid())
        return false;
    QdDrawObjectParam moved = dragStart;
    switch (hit.part) {
    case 1:
        moved.time1 = time;
        moved.price1 = price;
        break;
    case 2:
        moved.time2 = time;
        moved.price2 = price;
        break;
    case 3: {
        // The body moves in whole steps as the placement counts them, the same number for both
        // anchors, and by the price difference since the press. Grabbed at 10.0 and now at 10.5,
        // prices 9 and 11 become 9.5 and 11.5.
        const int64_t k = placement.stepsBetween(dragStartTime, time);
        moved.time1 = placement.shiftTime(dragStart.time1, k);
        moved.time2 = placement.shiftTime(dragStart.time2, k);
        moved.price1 += price - dragStartPrice;
        moved.price2 += price - dragStartPrice;
        break;
    }
    default:
        return false;
    }
    // Pulling one anchor exactly onto the other is refused here, and the drawing keeps its last
    // valid shape.
    if (!isDrawObjectValid(moved))
        return false;
    (*drawObjectList)[selectedIndex] = moved;
    return true;
}

int QdDrawingEditor::heldPart() const
{
    return hit.part;
}

// Ends the drag but keeps the selection. An empty hit also makes any further dragTo return false.
void QdDrawingEditor::release()
{
    hit = QdDrawHitResult();
    dragStartTime = QDateTime();
    dragStartPrice = 0.0;
}

QdDrawHitResult QdDrawingEditor::hitTest(const QPoint &point) const
{
    if (!drawObjectList)
        return QdDrawHitResult();
    // Goes from the newest to the oldest, so where drawings overlap the one appended last is hit.
    // The index passed on is the position in the list, which the selection relies on.
    for (int i = drawObjectList->size() - 1; i >= 0; --i) {
        const QdDrawObjectParam &param = drawObjectList->at(i);
        if (!isDrawObjectValid(param))
            continue;
        const QdDrawObjectStrategy *strategy = drawObjectStrategyFor(param.toolType);
        if (!strategy || !strategy->accepts(param))
            continue;
        const QdDrawHitResult found = strategy->hitTest(placement, QPointF(point), param, i);
        if (found.index != -1)
            return found;
    }
    return QdDrawHitResult();
}

// Hands the painter a plain pointer to the list, null when there is none; it stays usable only as
// long as the list is held. Without a drag, draggedIndex is -1 even if a part is still held.
void QdDrawingEditor::fillOverlays(QdChartPainter::Overlays &overlays, bool dragging) const
{
    overlays.drawings = drawObjectList.get();
    overlays.selectedIndex = selectedIndex;
    overlays.draggedIndex = dragging ? hit.index : -1;
    overlays.creating = creating;
    overlays.newObject = newObject;
}

void QdDrawingEditor::clearLastClick()
{
    lastClickTime = QDateTime();
    lastClickPrice = 0.0;
}

} // namespace QuoteDisplay
