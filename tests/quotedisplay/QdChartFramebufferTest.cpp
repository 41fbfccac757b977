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
// platform): a chart widget of 300 minute bars, shown once a test has set it
// up.
class QdChartFramebuffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a display";
    }

    void show()
    {
        rig.load(minuteBars(kFirstDay, 300));
        rig.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.widget));
    }

    QImage shown() { return rig.widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    QImage whole() { return rig.paint().convertToFormat(QImage::Format_RGB32); }

    ChartWidgetRig rig{659, 400};
};

// The OpenGL widget's framebuffer holds the frame that the same paint
// function draws into an image.
TEST_F(QdChartFramebuffer, OpenGlWidgetShowsThePaintedFrame)
{
    rig.widget->setShowMouseLine(false);
    show();
    const QImage framebuffer = shown();
    const QImage expected = whole();
    ASSERT_EQ(framebuffer.size(), expected.size());
    int lit = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            lit += expected.pixelColor(x, y).lightness() > 60 ? 1 : 0;
    }
    EXPECT_GT(lit, 2000) << "the reference frame shows a chart";
    EXPECT_LT(differingPixels(framebuffer, expected), framebuffer.width() * framebuffer.height() / 100);
}

// The widget repaints only what the crosshair, legends and labels cover
// after a mouse move: after many moves the framebuffer still equals a frame
// painted whole, with no trace of the earlier crosshairs.
TEST_F(QdChartFramebuffer, MouseMovesLeaveNoTraces)
{
    rig.widget->getDocument().getMainAxis()->setLabel(QStringLiteral("MA"));
    show();
    for (const QPoint &pos : {QPoint(100, 60), QPoint(600, 300), QPoint(320, 150), QPoint(90, 380),
                              QPoint(400, 90), QPoint(250, 250)}) {
        rig.move(pos);
        rig.widget->repaint();
    }
    const QImage framebuffer = shown();
    const QImage expected = whole();
    ASSERT_EQ(framebuffer.size(), expected.size());
    EXPECT_LT(differingPixels(framebuffer, expected), framebuffer.width() * framebuffer.height() / 100);
}

// A live quote repaints the chart only where it changed: after quotes and
// mouse moves, and after the widget was hidden (which lets its frames go) and
// shown again, the framebuffer holds the frame painted whole, pixel for
// pixel.
TEST_F(QdChartFramebuffer, LiveUpdatesLeaveTheWholeFrame)
{
    rig.widget->getDocument().getMainAxis()->setLabel(QStringLiteral("MA"));
    show();
    QdBarType last = rig.bars->getLastBar();
    for (int i = 0; i < 6; ++i) {
        last.close += i % 2 == 0 ? 4 : -3;
        last.high = std::max(last.high, last.close);
        last.low = std::min(last.low, last.close);
        rig.bars->UpdateLast(last);
        rig.widget->updateData();
        rig.move(QPoint(100 + 80 * i, 60 + 50 * i));
        rig.widget->repaint();
    }
    EXPECT_EQ(shown(), whole());
    rig.widget->hide();
    rig.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.widget));
    EXPECT_EQ(shown(), whole());
}

} // namespace
