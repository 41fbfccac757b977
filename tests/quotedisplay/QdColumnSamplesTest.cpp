// A curve reduced per pixel column in value space keeps, once mapped, the
// points the pixel reduction keeps of every point of the curve.
#include "quotedisplay/QdColumnSamples.h"
#include "quotedisplay/QdCurvePoints.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <cmath>
#include <functional>
#include <random>

using namespace QuoteDisplay;

namespace {

TEST(QdColumnSamples, KeptSamplesDrawWhatEveryPointDraws)
{
    struct Case
    {
        const char *name;
        // Bars to a pixel column.
        double barsPerColumn;
        // Price steps between bars: small ones keep a column within a pixel.
        double step;
        std::function<double(float)> yOf;
    };
    const float top = 120.0f;
    const Case cases[] = {
        {"upright axis", 5.0, 0.8, [](float v) { return 400.0 - 3.0 * v; }},
        {"inverted axis", 5.0, 0.8, [](float v) { return 3.0 * v - 100.0; }},
        {"flat within a pixel", 7.0, 0.05, [](float v) { return 400.0 - 3.0 * v; }},
        {"two bars a column", 2.0, 1.0, [](float v) { return 400.0 - 3.0 * v; }},
        // A value on the top edge is drawn a pixel lower.
        {"top edge lowered", 6.0, 0.1,
         [top](float v) { return 400.0 - 3.0 * v + (v == top ? 1.0 : 0.0); }},
    };
    for (const Case &c : cases) {
        std::mt19937 random(5);
        std::uniform_int_distribution<int> move(-2, 2);
        QdCurvePoints everyPoint;
        QdColumnSamples samples;
        double value = top - 2.0;
        for (int item = 0; item < 3000; ++item) {
            value = std::min(double(top), value + move(random) * c.step);
            const float v = item % 97 == 13 ? NAN : float(value);
            const double x = 10.0 + item / c.barsPerColumn;
            if (!std::isnan(v))
                everyPoint.add(QPointF(x, c.yOf(v)));
            samples.add(QdCurvePoints::columnOf(x), item, v);
        }
        QdCurvePoints kept;
        samples.forEachKept(c.yOf, [&](int item, double y) { kept.add(QPointF(10.0 + item / c.barsPerColumn, y)); });
        EXPECT_EQ(kept.finish(), everyPoint.finish()) << c.name;
    }
}

// A column gathered again from a changed item on ends as one gathered whole.
TEST(QdColumnSamples, GatheringAgainFromADroppedColumnEqualsGatheringWhole)
{
    auto valueOf = [](int item, int round) { return float(100 + (item * 7 + round) % 13); };
    QdColumnSamples kept;
    for (int item = 0; item < 50; ++item)
        kept.add(item / 4, item, valueOf(item, 0));
    const int restart = kept.dropFrom(45);
    EXPECT_EQ(restart, 44);
    for (int item = restart; item < 50; ++item)
        kept.add(item / 4, item, valueOf(item, item >= 45 ? 1 : 0));
    QdColumnSamples whole;
    for (int item = 0; item < 50; ++item)
        whole.add(item / 4, item, valueOf(item, item >= 45 ? 1 : 0));
    auto points = [](const QdColumnSamples &samples) {
        QdCurvePoints curve;
        samples.forEachKept([](float v) { return -2.0 * v; }, [&](int item, double y) { curve.add(QPointF(item / 4.0, y)); });
        return curve.finish();
    };
    EXPECT_EQ(points(kept), points(whole));
}

} // namespace
