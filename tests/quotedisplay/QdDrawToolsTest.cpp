/*
 * Checks the drawing tools without a widget: which drawings are valid, the geometry of rays,
 * circles and rectangles, what a point hits, and what gets painted. A linear mapper ties seconds
 * and prices to pixels, and a helper does the reverse, so that cases can be written in pixel
 * coordinates. Hit tests look up a strategy by tool number and pass it the mapper, while painting
 * goes through one function that takes the same mapper. Painted results are judged by the colours
 * found in an image.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdDrawGeometry.h"
#include "quotedisplay/QdDrawObjectMapper.h"
#include "quotedisplay/QdDrawObjectStrategy.h"
#include "quotedisplay/QdDrawObjects.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace QuoteDisplay;

namespace {

const QDateTime kBase = bj(2026, 12, 11, 9, 0);

// One pixel per second from 09:00, y = 300 - price, on a 400 × 300 pane.
class LinearMapper : public QdDrawObjectMapper
{
public:
    QPointF mapToPoint(const QDateTime &time, double price) const override
    {
        // A price of 200 at 100 seconds after 09:00 maps to (100, 100). Higher prices give a
        // smaller y, as on screen.
        return {double(kBase.secsTo(time)), 300.0 - price};
    }
    QRectF paneRect() const override { return QRectF(0, 0, 400, 300); }
    double pixelRatio() const override { return 1.0; }
};

// Inverse of the mapper's x. Fractions of a pixel are cut off (10.9 gives 10 seconds), so anchors
// need whole x values.
QDateTime at(double x)
{
    return kBase.addSecs(qint64(x));
}

// Takes the anchors in pixels and stores them as time and price: y 100 becomes price 200, which
// the mapper turns back into 100. Colour and style keep their defaults.
QdDrawObjectParam drawing(int tool, QPointF p1, QPointF p2, int width = 1)
{
    QdDrawObjectParam param;
    param.toolType = tool;
    param.time1 = at(p1.x());
    param.price1 = 300.0 - p1.y();
    param.time2 = at(p2.x());
    param.price2 = 300.0 - p2.y();
    param.width = width;
    return param;
}

TEST(QdDrawToolsTest, Validity)
{
    QdDrawObjectParam base = drawing(QdDrawToolSegment, {10, 10}, {20, 20});
    struct Case
    {
        const char *name;
        int tool;
        QDateTime time1;
        QDateTime time2;
        double price1;
        double price2;
        bool valid;
    };
    // Anchors are equal only when time and price both agree, and prices are compared with a
    // tolerance: at the same time, 0.001 apart is valid but 1e-13 apart is not. The tool must be 1
    // to 4 and both times must be set.
    const Case cases[] = {
        {"segment", 2, base.time1, base.time2, 1, 2, true},
        {"same time, other price", 1, base.time1, base.time1, 0, 0.001, true},
        {"identical within fuzz", 1, base.time1, base.time1, 0, 1e-13, false},
        {"identical", 3, base.time1, base.time1, 5, 5, false},
        {"null time", 4, QDateTime(), base.time2, 1, 2, false},
        {"tool 0", 0, base.time1, base.time2, 1, 2, false},
        {"tool 5", 5, base.time1, base.time2, 1, 2, false},
    };
    for (const Case &c : cases) {
        QdDrawObjectParam p = base;
        p.toolType = c.tool;
        p.time1 = c.time1;
        p.time2 = c.time2;
        p.price1 = c.price1;
        p.price2 = c.price2;
        EXPECT_EQ(isDrawObjectValid(p), c.valid) << c.name;
    }
    for (int tool = 1; tool <= 4; ++tool) {
        ASSERT_NE(drawObjectStrategyFor(tool), nullptr);
        EXPECT_EQ(drawObjectStrategyFor(tool)->getToolType(), tool);
    }
    // Numbers next to the valid range give null, so a caller has to check the tool before using
    // the strategy.
    EXPECT_EQ(drawObjectStrategyFor(0), nullptr);
    EXPECT_EQ(drawObjectStrategyFor(5), nullptr);
}

TEST(QdDrawToolsTest, RayGeometry)
{
    const QRectF pane(0, 0, 400, 300);
    struct Case
    {
        const char *name;
        QPointF p1;
        QPointF p2;
        bool exists;
        QPointF end;
    };
    // A ray runs from anchor 1 through anchor 2 to the edge of the pane. From (100, 100) through
    // (150, 50) it climbs one pixel per pixel, so it reaches y 0 at x 200. If it heads away from a
    // pane it does not cross, it stops at anchor 2, and anchors that nearly coincide give no line.
    const Case cases[] = {
        {"to the right edge", {100, 100}, {200, 100}, true, {400, 100}},
        {"to the top edge", {100, 100}, {150, 50}, true, {200, 0}},
        {"down to the left", {100, 100}, {50, 150}, true, {0, 200}},
        {"pointing away from the pane ends at anchor 2", {500, 100}, {600, 100}, true, {600, 100}},
        {"too short", {100, 100}, {100.00005, 100.00005}, false, {}},
    };
    for (const Case &c : cases) {
        const auto line = QdDrawGeometry::ray(c.p1, c.p2, pane);
        // An ASSERT, because the lines below dereference the result.
        ASSERT_EQ(line.has_value(), c.exists) << c.name;
        if (!line)
            continue;
        EXPECT_EQ(line->p1(), c.p1) << c.name;
        EXPECT_NEAR(line->p2().x(), c.end.x(), 1e-9) << c.name;
        EXPECT_NEAR(line->p2().y(), c.end.y(), 1e-9) << c.name;
    }
}

TEST(QdDrawToolsTest, CircleAndRectangleGeometry)
{
    const QRectF pane(0, 0, 400, 300);
    struct Case
    {
        QPointF centre;
        QPointF through;
        double radius;
    };
    // The radius is the distance between the points, limited by the nearest pane edge: a centre at
    // x 390 leaves 10 pixels to the right edge although the other point is 190 away. Offsets of 30
    // and 40 give 50, which fits. A centre outside the pane or a tiny distance gives 0.
    for (const Case &c : {Case{{390, 150}, {200, 150}, 10}, Case{{200, 150}, {230, 190}, 50},
                          Case{{500, 150}, {510, 150}, 0}, Case{{200, 150}, {200.005, 150}, 0}})
        EXPECT_DOUBLE_EQ(QdDrawGeometry::circleRadius(c.centre, c.through, pane), c.radius);
    // The corners may come in any order: the result starts at the smaller x and y and has a
    // positive size.
    EXPECT_EQ(QdDrawGeometry::rectangle({300, 200}, {100, 50}), QRectF(100, 50, 200, 150));
}

TEST(QdDrawToolsTest, HitTests)
{
    const LinearMapper mapper;
    struct Case
    {
        const char *name;
        QdDrawObjectParam param;
        QPointF point;
        int part;
        double distance;
    };
    // A miss has part 0, index -1 and the largest double as its distance, so it loses any
    // comparison for the nearest hit.
    const double none = std::numeric_limits<double>::max();
    // Parts 1 and 2 are the anchors and 3 is the body. The reach grows with the line width: at
    // width 1 an anchor is hit from 6 pixels away and the body from 4, at width 4 from 10 and 6.
    // For a circle the distance is measured to the outline: (200, 97) is 53 from the centre, so 3
    // from a radius of 50.
    const Case cases[] = {
        {"anchor 1, width 1 tolerance 6", drawing(2, {100, 100}, {200, 100}), {100, 106}, 1, 6},
        {"outside the anchor, on the body", drawing(2, {100, 100}, {200, 100}), {100, 106.5}, 0, none},
        {"anchor 2 at width 4 reaches 10", drawing(2, {100, 100}, {200, 100}, 4), {200, 110}, 2, 10},
        {"segment body width 1 reaches 4", drawing(2, {100, 100}, {200, 100}), {150, 104}, 3, 4},
        {"segment body width 4 reaches 6", drawing(2, {100, 100}, {200, 100}, 4), {150, 106}, 3, 6},
        {"beyond the segment's end", drawing(2, {100, 100}, {200, 100}), {215, 100}, 0, none},
        {"ray beyond anchor 2", drawing(1, {100, 100}, {200, 100}), {350, 103}, 3, 3},
        {"ray behind anchor 1", drawing(1, {100, 100}, {200, 100}), {50, 100}, 0, none},
        {"ray foot outside the pane", drawing(1, {100, 100}, {200, 100}), {405, 100}, 0, none},
        {"circle outline", drawing(3, {200, 150}, {250, 150}), {200, 97}, 3, 3},
        // Anchor 1 is the centre, so the centre is hit as anchor 1.
        {"circle centre", drawing(3, {200, 150}, {250, 150}), {200, 150}, 1, 0},
        {"rectangle edge", drawing(4, {100, 100}, {300, 200}), {200, 203}, 3, 3},
        {"inside a large rectangle", drawing(4, {100, 100}, {300, 200}), {200, 150}, 0, none},
    };
    for (const Case &c : cases) {
        const auto *strategy = drawObjectStrategyFor(c.param.toolType);
        const QdDrawHitResult hit = strategy->hitTest(mapper, c.point, c.param, 7);
        EXPECT_EQ(hit.part, c.part) << c.name;
        // The 7 passed in is handed back on a hit, so the caller knows which drawing answered.
        EXPECT_EQ(hit.index, c.part ? 7 : -1) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-6) << c.name;
    }
}

// The widget tests drawings from the newest to the oldest and takes the
// first hit: the newest drawing wins where two overlap.
TEST(QdDrawToolsTest, NewestDrawingWins)
{
    const LinearMapper mapper;
    // The point (200, 101) is one pixel from the segment and one from the top edge of the
    // rectangle, so distance cannot decide between them. The last segment is far away and shows
    // that a miss lets the search go on.
    const std::vector<QdDrawObjectParam> drawings = {drawing(2, {50, 100}, {250, 100}),
                                                     drawing(4, {100, 100}, {300, 200}),
                                                     drawing(2, {0, 0}, {10, 10})};
    QdDrawHitResult found;
    // The loop ends at the first hit: index 2 misses, index 1 hits and index 0 is not tested. It
    // relies on a new result having a negative index.
    for (int i = int(drawings.size()) - 1; i >= 0 && found.index < 0; --i) {
        const QdDrawObjectParam &param = drawings[size_t(i)];
        const auto *strategy = drawObjectStrategyFor(param.toolType);
        // Validity comes first because the strategy is null for an unknown tool; the short circuit
        // then skips the call through it.
        if (isDrawObjectValid(param) && strategy->accepts(param))
            found = strategy->hitTest(mapper, QPointF(200, 101), param, i);
    }
    EXPECT_EQ(found.index, 1);
    EXPECT_EQ(found.part, 3);
}

TEST(QdDrawToolsTest, PaintsOnlyValidDrawingsWithAtLeastOnePixel)
{
    const LinearMapper mapper;
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    // Counts pixels of pure yellow, the colour a drawing has when none is set.
    auto yellowPixels = [&image] {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(Qt::yellow);
        return count;
    };
    struct Case
    {
        const char *name;
        QdDrawObjectParam param;
        bool painted;
    };
    QdDrawObjectParam zeroWidth = drawing(2, {10, 150}, {390, 150});
    // Set after the helper has run, so that the record really holds a width of 0 while the line is
    // expected to be one pixel wide.
    zeroWidth.width = 0;
    QdDrawObjectParam oddStyle = drawing(4, {10, 10}, {100, 100});
    oddStyle.style = 99;
    QdDrawObjectParam tool5 = drawing(2, {10, 150}, {390, 150});
    tool5.toolType = 5;
    const Case cases[] = {
        {"width 0 paints 1 pixel wide", zeroWidth, true},
        {"unknown style paints solid", oddStyle, true},
        {"tool 5 paints nothing", tool5, false},
        {"circle centred outside paints nothing", drawing(3, {450, 150}, {350, 150}), false},
    };
    for (const Case &c : cases) {
        // Cleared for each case, since yellow left by an earlier one would be counted again.
        image.fill(Qt::black);
        QPainter painter(&image);
        paintDrawObject(mapper, &painter, c.param, false);
        // The painter has to finish before the image is read and before the next one opens on it.
        painter.end();
        EXPECT_EQ(yellowPixels() > 0, c.painted) << c.name;
        if (c.param.width == 0) {
            // From x 10 to x 390 with both ends included, in a single row: 381 pixels. A thicker
            // line would give a multiple of that.
            EXPECT_EQ(yellowPixels(), 380 + 1);
        }
    }
    image.fill(Qt::black);
    QPainter painter(&image);
    QdDrawObjectParam locked = drawing(2, {100, 100}, {200, 100});
    // A locked drawing painted with the last argument true shows gray at its first anchor, where
    // the line alone would be yellow.
    locked.locked = true;
    paintDrawObject(mapper, &painter, locked, true);
    painter.end();
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::gray));
}

} // namespace
