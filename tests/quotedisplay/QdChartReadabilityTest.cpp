// Every text of a chart whole and clear of the others: the information box,
// the legends, the price labels and the crosshair's time label.
#include "ChartWidgetRig.h"

#include "quotedisplay/QdAxisLabels.h"
#include "quotedisplay/QdChartPainter.h"
#include "quotedisplay/QdTimeAxisText.h"
#include "quotedisplay/QdPalette.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace QuoteDisplay;

namespace {

QRectF mainInner(ChartWidgetRig &rig)
{
    return rig.view().document.axes.front().plotRect;
}

QRectF mainOuter(ChartWidgetRig &rig)
{
    return rig.view().document.axes.front().rect;
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &wanted)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            count += wanted(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

bool lit(const QColor &c)
{
    return c.lightness() > 60;
}

// Bars at prices of six digits, one decimal.
std::vector<QdBarType> dearBars(int count)
{
    std::vector<QdBarType> bars = minuteBars(kFirstDay, count, 123400.0);
    for (QdBarType &bar : bars) {
        bar.open += 0.5;
        bar.close += 0.5;
    }
    return bars;
}

// The information box sits inside the main pane, clear of the price
// labels, and shows the bar under the crosshair from the first paint on.
TEST(QdChartReadability, InformationBoxLeavesThePriceLabelsAndShowsTheBarAtOnce)
{
    ChartWidgetRig rig(659, 400);
    rig.widget->getPalette().label = QColor(0, 200, 200);
    rig.widget->getDocument().getMainAxis()->setLabel(QStringLiteral("MA"));
    rig.load(minuteBars(kFirstDay, 300));
    const QImage first = rig.paint();
    const QImage second = rig.paint();
    EXPECT_TRUE(first == second) << "the first paint shows what the next shows";

    const QRectF inner = mainInner(rig);
    const QRect topLabel(0, int(inner.top()) - 6, int(inner.left()) - 6, 12);
    EXPECT_GT(countPixels(first, topLabel,
                          [](const QColor &c) { return c.green() > 100 && c.blue() > 100 && c.red() < 60; }),
              5)
        << "the top price label shows";
    // The box's border runs down a column of the main pane, not of the
    // label column.
    const QColor border = rig.widget->getPalette().foreground;
    auto borderColumn = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            if (countPixels(first, QRect(x, int(inner.top()), 1, int(inner.height())),
                            [&](const QColor &c) { return c == border; })
                > 100)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(borderColumn(0, int(inner.left())));
    EXPECT_TRUE(borderColumn(int(inner.left()), int(inner.center().x())));
}

// A legend that does not fit before the pane's title and selector leaves
// out what does not fit, rather than running over them.
TEST(QdChartReadability, LegendsStopBeforeTheTitle)
{
    ChartWidgetRig rig(400, 300);
    QdPalette &palette = rig.widget->getPalette();
    palette.foreground = QColor(60, 160, 255);
    QdAxis *main = rig.widget->getDocument().getMainAxis();
    main->setTitle(QStringLiteral("5分钟线"));
    main->setLabel(QStringLiteral("MA"));
    main->setInstrumentText(QStringLiteral("rb2705 螺纹钢2705"));
    rig.graph->setShowMA(true);
    rig.load(minuteBars(kFirstDay, 300));
    const QRectF inner = mainInner(rig);
    rig.move(QPoint(int(inner.center().x()), int(inner.center().y())));
    const QImage image = rig.paint();
    // The title and the selector take the right 90 pixels of the strip;
    // they are drawn in yellow and in the foreground colour, the legend
    // items in white, red, green, magenta and blue.
    const QRect titles(int(inner.right()) - 90, int(mainOuter(rig).top()), 90,
                       int(inner.top() - mainOuter(rig).top()) - 1);
    const int legendPixels = countPixels(image, titles, [](const QColor &c) {
        const bool white = c.red() > 200 && c.green() > 200 && c.blue() > 200;
        const bool red = c.red() > 150 && c.green() < 80 && c.blue() < 80;
        const bool green = c.green() > 150 && c.red() < 80 && c.blue() < 80;
        const bool magenta = c.red() > 150 && c.blue() > 150 && c.green() < 80;
        return white || red || green || magenta;
    });
    EXPECT_EQ(legendPixels, 0);
}

// A price too long for the label column loses its decimals, then goes into
// units of ten thousand (万) or a hundred million (亿), rather than being cut.
TEST(QdChartReadability, PriceLabelsFitTheirColumn)
{
    // Six pixels a character, twelve a Chinese one; a column of 36.
    const auto width = [](const QString &text) {
        double w = 0.0;
        for (const QChar c : text)
            w += c.unicode() > 0x2000 ? 12.0 : 6.0;
        return w;
    };
    struct Case
    {
        double value;
        int precision;
        QString text;
    };
    const Case cases[] = {
        {3500.5, 1, "3500.5"},
        {123456.7, 1, "123457"},
        {-123456.7, 1, QStringLiteral("-12万")},
        {12345678.0, 0, QStringLiteral("1235万")},
        {123456789012.0, 2, QStringLiteral("1235亿")},
        {0.0, 1, "0.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QdAxisLabels::fitted(c.value, c.precision, 36.0, width), c.text) << c.value;

    ChartWidgetRig rig(659, 400);
    rig.widget->getDocument().getMainAxis()->getMainSeries()->setPrecision(1);
    rig.load(dearBars(300));
    const QImage image = rig.paint();
    const QRectF inner = mainInner(rig);
    // No label reaches the widget's left edge, where a longer one is cut.
    EXPECT_EQ(countPixels(image, QRect(0, int(inner.top()) - 6, 1, int(inner.height()) + 12), lit), 0);
    EXPECT_GT(countPixels(image, QRect(1, int(inner.top()) - 6, int(inner.left()) - 7, int(inner.height()) + 12),
                          lit),
              50);
}

// The crosshair's time label is as wide as its text.
TEST(QdChartReadability, CrosshairTimeLabelHoldsItsText)
{
    ChartWidgetRig rig(659, 400);
    rig.load(minuteBars(kFirstDay, 300));
    const QRectF inner = mainInner(rig);
    const int x = int(inner.center().x());
    rig.move(QPoint(x, int(inner.center().y())));
    const QImage image = rig.paint();
    const QString text = rig.view().context.getMouseTime().toString(QdTimeAxisText::crosshairTimeFormat(0, false));
    const double textWidth = QFontMetricsF(QFont()).horizontalAdvance(text);
    const int bandTop = int(rig.widget->height()) - 30;
    int left = x;
    int right = x;
    for (int px = x - 100; px <= x + 100; ++px) {
        if (countPixels(image, QRect(px, bandTop, 1, 28), [](const QColor &c) { return c.lightness() > 150; }) > 0) {
            left = std::min(left, px);
            right = std::max(right, px);
        }
    }
    EXPECT_GT(right - left, 0.9 * textWidth) << text.toStdString();
}

} // namespace
