#include "ChartWidgetRig.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace QuoteDisplay;

namespace {

// Differs where the two images, blurred over 3 x 3 pixels, differ by more
// than the two paint engines' ways of covering a thin line (one pixel in full
// or two in half) explain.
int differingPixels(const QImage &shown, const QImage &expected)
{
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
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(blurred(shown, x, y, channel) - blurred(expected, x, y, channel)) > 24) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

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
    int lit = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            lit += expected.pixelColor(x, y).lightness() > 60 ? 1 : 0;
    }
    EXPECT_GT(lit, 2000) << "the reference frame shows a chart";
    EXPECT_LT(differingPixels(shown, expected), shown.width() * shown.height() / 100);
}

// The widget repaints only what the crosshair, legends and labels cover
// after a mouse move: after many moves the framebuffer still equals a frame
// painted whole, with no trace of the earlier crosshairs.
TEST(QdChartFramebuffer, MouseMovesLeaveNoTraces)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display";
    ChartWidgetRig rig(659, 400);
    rig.widget->getDocument().getMainAxis()->setLabel(QStringLiteral("MA"));
    rig.load(minuteBars(kFirstDay, 300));
    rig.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.widget));
    for (const QPoint &pos : {QPoint(100, 60), QPoint(600, 300), QPoint(320, 150), QPoint(90, 380),
                              QPoint(400, 90), QPoint(250, 250)}) {
        rig.move(pos);
        rig.widget->repaint();
    }
    const QImage shown = rig.widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QImage expected = rig.paint().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_LT(differingPixels(shown, expected), shown.width() * shown.height() / 100);
}

} // namespace
