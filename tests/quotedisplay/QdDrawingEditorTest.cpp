/*
 * Operates the drawing editor by presses and drags, with no chart behind it. A placement with a
 * plain grid converts between pixels and chart values, and a rig records the tool changes and
 * repaint requests that the editor sends through its callbacks. To draw, a tool is set, two
 * presses place the anchors and a right press puts the tool away; to move, a selection press is
 * followed by a drag and a release.
 */
#include "quotedisplay/QdDrawingEditor.h"
#include "quotedisplay/QdDrawingPlacement.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QuoteDisplay;

namespace {

const QDateTime kBase(QDate(2024, 3, 4), QTime(9, 0));

// A main pane of 300 x 200 pixels where a pixel across is a minute from
// kBase and a pixel down is a price unit below 200; a drag moves by minutes.
class GridPlacement : public QdDrawingPlacement
{
public:
    QPointF mapToPoint(const QDateTime &time, double price) const override
    {
        // Price 150 at 09:10 maps to (10, 50).
        return QPointF(kBase.secsTo(time) / 60.0, 200 - price);
    }
    QRectF paneRect() const override { return QRectF(0, 0, 300, 200); }
    double pixelRatio() const override { return 1.0; }
    bool canPlaceAt(const QPoint &point) const override { return paneRect().contains(QPointF(point)); }
    QDateTime pointToChart(const QPointF &point, double &price) const override
    {
        // Outside the pane the null time is the answer and price is left as it was, so a caller
        // must check the time before using the price.
        if (!paneRect().contains(point))
            return QDateTime();
        price = 200 - point.y();
        return kBase.addSecs(qRound(point.x()) * 60);
    }
    // Steps are whole minutes, and shiftTime undoes the conversion, so a drag of ten pixels across
    // moves a time by exactly ten minutes.
    int64_t stepsBetween(const QDateTime &from, const QDateTime &to) const override { return from.secsTo(to) / 60; }
    QDateTime shiftTime(const QDateTime &time, int64_t steps) const override { return time.addSecs(steps * 60); }
};

QDateTime minute(int m)
{
    return kBase.addSecs(m * 60);
}

struct EditorRig
{
    // The callbacks capture this, so a rig must stay where it was built and must not be copied.
    EditorRig()
        : editor(placement, [this](QdDrawToolType tool) { toolChanges.push_back(tool); }, [this] { ++repaints; })
    {
    }
    // A segment from (10, 50) to (60, 80) drawn with two clicks.
    void drawSegment()
    {
        editor.setDrawTool(QdDrawToolSegment);
        editor.toolPress(QPoint(10, 50));
        editor.toolPress(QPoint(60, 80));
        editor.rightPress();
    }
    // Returns a copy, so a test must call it again after a change. At least one drawing has to
    // exist.
    QdDrawObjectParam first() const { return editor.drawObjects()->at(0); }

    GridPlacement placement;
    std::vector<QdDrawToolType> toolChanges;
    int repaints = 0;
    // Declared last: the members it refers to are then built before it and destroyed after it.
    QdDrawingEditor editor;
};

TEST(QdDrawingEditor, ClicksPlaceAnchorsWhereThePlacementSays)
{
    EditorRig rig;
    rig.editor.setDrawTool(QdDrawToolSegment);
    EXPECT_FALSE(rig.editor.toolPress(QPoint(350, 50)));  // outside the pane
    EXPECT_FALSE(rig.editor.isCreating());
    EXPECT_TRUE(rig.editor.toolPress(QPoint(10, 50)));
    EXPECT_TRUE(rig.editor.isCreating());
    EXPECT_TRUE(rig.editor.toolPress(QPoint(60, 80)));
    // The segment is finished but the tool is still active. The first right press puts it away and
    // returns true; the second finds nothing to end.
    EXPECT_TRUE(rig.editor.rightPress());
    EXPECT_FALSE(rig.editor.rightPress());  // nothing left to abandon

    ASSERT_EQ(rig.editor.drawObjects()->size(), 1);
    const QdDrawObjectParam segment = rig.first();
    EXPECT_EQ(segment.time1, minute(10));
    EXPECT_EQ(segment.price1, 150);
    EXPECT_EQ(segment.time2, minute(60));
    EXPECT_EQ(segment.price2, 120);
    EXPECT_EQ(rig.toolChanges, (std::vector<QdDrawToolType>{QdDrawToolSegment, QdDrawToolNone}));
    EXPECT_GT(rig.repaints, 0);
}

TEST(QdDrawingEditor, DragsMoveAnAnchorOrTheWholeDrawingByThePlacementsSteps)
{
    struct Case
    {
        const char *name;
        QPoint press;
        QPoint to;
        int part;
        bool locked;
        bool moved;
        int minute1;
        double price1;
        int minute2;
        double price2;
    };
    // The body is pressed at its midpoint (35, 65) and dragged by (10, -10), which moves both
    // anchors 10 minutes later and 10 price units up. The press at (60, 80) lies on the line as
    // well, yet counts as anchor 2. A drag that would make the anchors coincide is refused and
    // leaves the old values.
    const Case cases[] = {
        {"anchor 1", {10, 50}, {20, 40}, 1, false, true, 20, 160, 60, 120},
        {"anchor 2", {60, 80}, {70, 90}, 2, false, true, 10, 150, 70, 110},
        {"body", {35, 65}, {45, 55}, 3, false, true, 20, 160, 70, 130},
        {"anchor 2 onto anchor 1", {60, 80}, {10, 50}, 2, false, false, 10, 150, 60, 120},
        {"locked body", {35, 65}, {45, 55}, 3, true, false, 10, 150, 60, 120},
    };
    for (const Case &c : cases) {
        // Each case gets its own rig, so moves do not add up.
        EditorRig rig;
        rig.drawSegment();
        (*rig.editor.drawObjects())[0].locked = c.locked;
        const QdDrawingEditor::Selection selection = rig.editor.selectionPress(c.press);
        EXPECT_TRUE(selection.hit) << c.name;
        EXPECT_EQ(selection.part, c.part) << c.name;
        // A locked drawing can still be selected, but the press does not start a drag.
        EXPECT_EQ(selection.dragging, !c.locked) << c.name;
        EXPECT_EQ(rig.editor.dragTo(c.to), c.moved) << c.name;
        rig.editor.release();
        const QdDrawObjectParam segment = rig.first();
        EXPECT_EQ(segment.time1, minute(c.minute1)) << c.name;
        EXPECT_EQ(segment.price1, c.price1) << c.name;
        EXPECT_EQ(segment.time2, minute(c.minute2)) << c.name;
        EXPECT_EQ(segment.price2, c.price2) << c.name;
        // The selection outlasts the release, even when the drag was refused.
        EXPECT_TRUE(rig.editor.hasSelection()) << c.name;
    }
}

} // namespace
