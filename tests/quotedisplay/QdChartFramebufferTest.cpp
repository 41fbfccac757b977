#include "ChartWidgetRig.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace QuoteDisplay;

namespace {

// Runs only on a real display (ctest runs it under xvfb-run with the xcb
// platform): the OpenGL widget's framebuffer holds the frame that the same
// paint function draws into an image.
TEST(QdChartFramebuffer, OpenGlWidgetShowsThePaintedFrame)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display";
    ChartWidgetRig rig(659, 400);
    rig.widget->setShowMouseLine(false);
    rig.load(minuteBars(kFirstDay, 300));
    rig.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.widget));
    const QImage shown = rig.widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QImage expected = rig.paint().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    // The two paint engines may cover a thin line as one pixel in full or two
    // in half, so the images are compared blurred over 3 × 3 pixels.
    auto blurred = [](const QImage &image, int x, int y, int channel) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb rgb = image.pixel(std::clamp(x + dx, 0, image.width() - 1),
                                             std::clamp(y + dy, 0, image.height() - 1));
                sum += channel == 0 ? qRed(rgb) : channel == 1 ? qGreen(rgb) : qBlue(rgb);
            }
        }
        return sum / 9;
    };
    int differing = 0;
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(blurred(shown, x, y, channel) - blurred(expected, x, y, channel)) > 24) {
                    ++differing;
                    break;
                }
            }
            if (expected.pixelColor(x, y).lightness() > 60)
                ++lit;
        }
    }
    EXPECT_GT(lit, 2000) << "the reference frame shows a chart";
    EXPECT_LT(differing, shown.width() * shown.height() / 100);
}

} // namespace
