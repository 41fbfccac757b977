#pragma once

#include "quotedisplay/QdChartPainter.h"
#include "quotedisplay/QdDrawHitResult.h"
#include "quotedisplay/QdDrawObjectParam.h"
#include "quotedisplay/QdDrawToolType.h"

#include <QDateTime>
#include <QList>
#include <QPoint>

#include <functional>
#include <memory>

namespace QuoteDisplay {

class QdDrawingPlacement;

// The drawings of one chart as the user makes, chooses and moves them: the
// list the host hands in (shared, edited in place), the tool, the drawing
// being created, the selection and the drag of the selected drawing. A
// drawing that would not be valid is never stored. It reaches the chart
// only through its placement, and tells tool changes and asks for repaints
// through the functions it is given. GUI thread only.
class QdDrawingEditor
{
public:
    using ToolChanged = std::function<void(QdDrawToolType tool)>;

    // What a left press did to the selection.
    struct Selection
    {
        // A drawing is under the press (and is now selected).
        bool hit = false;
        // The press took hold of an unlocked drawing, to drag it by part.
        bool dragging = false;
        int part = 0;
    };

    QdDrawingEditor(QdDrawingPlacement &placement, ToolChanged toolChanged, std::function<void()> repaint);

    void setDrawObjects(std::shared_ptr<QList<QdDrawObjectParam>> list);
    std::shared_ptr<QList<QdDrawObjectParam>> drawObjects() const;
    void setDrawTool(QdDrawToolType tool);
    QdDrawToolType drawTool() const;
    bool isCreating() const;
    void cancelDrawTool();
    bool selectAt(const QPoint &point);
    bool hasSelection() const;
    bool isSelectionLocked() const;
    bool setSelectionLocked(bool locked);
    bool getSelection(QdDrawObjectParam &param) const;
    bool setSelection(const QdDrawObjectParam &param);
    bool deleteSelection();
    int deleteUnlocked();

    // A left press, first offered to the tool; true when the tool took it.
    bool toolPress(const QPoint &pos);
    // A left press the tool did not take, while not creating.
    Selection selectionPress(const QPoint &pos);
    // A right press: abandons the drawing being created with a tool; true
    // when there was one.
    bool rightPress();
    // While creating, the new drawing's second anchor follows the cursor;
    // false when not creating.
    bool followCursor(const QPoint &pos);
    // Drags the selected drawing by the part pressed; true when it changed.
    bool dragTo(const QPoint &pos);
    // The part the press took hold of: 1 and 2 the anchors, 3 the body.
    int heldPart() const;
    // The button went up: the drag ends, the selection stays.
    void release();
    // The drawing at a point, the one drawn last first.
    QdDrawHitResult hitTest(const QPoint &point) const;
    // The drawings of a frame; dragging while the mouse drags the selection.
    void fillOverlays(QdChartPainter::Overlays &overlays, bool dragging) const;

private:
    void startCreation(const QDateTime &time, double price);
    void appendAndSelect(const QdDrawObjectParam &param);
    void clearLastClick();

    QdDrawingPlacement &placement;
    ToolChanged toolChanged;
    std::function<void()> repaint;
    std::shared_ptr<QList<QdDrawObjectParam>> drawObjectList;
    QdDrawToolType tool = QdDrawToolNone;
    bool creating = false;
    QdDrawObjectParam newObject;
    QDateTime lastClickTime;
    double lastClickPrice = 0.0;
    int selectedIndex = -1;
    QdDrawHitResult hit;
    QdDrawObjectParam dragStart;
    QDateTime dragStartTime;
    double dragStartPrice = 0.0;
};

} // namespace QuoteDisplay
