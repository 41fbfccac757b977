// A K-line chart squeezed as a docked chart window is: panes that do not
// fit are left out, and no text of the chart runs into another or over the
// candles.
#include "ChartWidgetRig.h"

#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdChartPainter.h"
#include "quotedisplay/QdInfoBox.h"
#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdGraphParam.h"
#include "quotedisplay/QdOverlayLabelPlacer.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace QuoteDisplay;

namespace {

const QColor kLabel(0, 255, 255);
const QColor kTitle(255, 128, 1);
const QColor kLongBack(201, 3, 199);
const QColor kShortBack(17, 99, 201);

// The chart window's K-line chart: candles with averages, volume and MACD.
struct KLineChartRig
{
    KLineChartRig(int width, int height)
        : control(new QdBarWidgetControl(&parent))
    {
        control->setBars(bars);
        control->setTimeScale(daySessions(kFirstDay, 30));
        for (const QdBarType &bar : minuteBars(kFirstDay, 600, 3980))
            bars->AddBar(bar);
        QdGraphParam main;
        main.type = QStringLiteral("BAR-PRICE-MA");
        main.params.insert(QStringLiteral("ins"), QStringLiteral("rb2405 螺纹钢2405"));
        main.params.insert(QStringLiteral("cliptext"), QStringLiteral("1分钟线"));
        QdGraphParam volume;
        volume.type = QStringLiteral("BAR-VO");
        QdGraphParam macd;
        macd.type = QStringLiteral("BAR-MACD");
        control->setGraphParams({main, volume, macd});
        widget()->getPalette().label = kLabel;
        widget()->getPalette().highlight = kTitle;
        widget()->resize(width, height);
        widget()->setClock([] { return bj(2026, 10, 3, 14, 0); });
        control->updateData();
    }

    QdQuoteDisplayWidgetClass *widget() { return static_cast<QdQuoteDisplayWidgetClass *>(control->getWidget()); }
    QdDocumentClass &document() { return widget()->getView().document; }

    QImage paint(const QString &name)
    {
        QImage image(widget()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        widget()->paintFrame(painter);
        painter.end();
        const QString folder = qEnvironmentVariable("VK_CHART_SHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name));
        return image;
    }

    QWidget parent;
    QdBarWidgetControl *control;
    std::shared_ptr<QdBarList> bars = std::make_shared<QdBarList>();
};

// Rows, top to bottom, of the column band holding pixels of the colour,
// gathered into runs of touching rows.
std::vector<std::pair<int, int>> colourRuns(const QImage &image, const QRect &band, const QColor &colour)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        bool found = false;
        for (int x = band.left(); x <= band.right() && !found; ++x)
            found = image.pixelColor(x, y) == colour;
        if (!found)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

TEST(QdSmallChart, IndicatorPanesTooLowForTheirLabelsAreLeftOut)
{
    struct Case
    {
        int height;
        int panes;
    };
    // 180: the chart of a chart window docked above the trading window in
    // a main window of 1017 x 800.
    for (const Case &c : {Case{180, 1}, Case{300, 2}, Case{400, 3}, Case{747, 3}}) {
        KLineChartRig rig(700, c.height);
        const QImage image = rig.paint(QStringLiteral("small-chart-%1.png").arg(c.height));
        const std::vector<QdAxisClass> &axes = rig.document().axes;
        int shown = 0;
        for (const QdAxisClass &axis : axes) {
            if (axis.plotRect.isEmpty())
                continue;
            ++shown;
            if (axis.index > 0) {
                EXPECT_GE(axis.plotRect.height(), QdDocumentClass::minimumIndicatorPlotHeight) << c.height;
            }
            EXPECT_LE(axis.rect.bottom(), c.height - QdDocumentClass::timeAxisHeight + 0.5) << c.height;
        }
        EXPECT_EQ(shown, c.panes) << c.height;
        // The title line's text lies whole between the top edge and the pane.
        const auto title = colourRuns(image, QRect(int(axes.front().plotRect.left()), 0, 700 - int(axes.front().plotRect.left()), int(axes.front().plotRect.top())), kTitle);
        ASSERT_FALSE(title.empty()) << c.height;
        EXPECT_GT(title.front().first, 0) << c.height;
        // The price labels in the column left of the panes: each a line of
        // its own, none touching the next.
        const QRectF inner = axes.front().plotRect;
        const QFontMetricsF metrics(rig.widget()->font());
        const auto runs = colourRuns(image, QRect(0, 0, int(inner.left()) - 1, c.height), kLabel);
        EXPECT_GE(runs.size(), size_t(2 * c.panes)) << c.height;
        for (const auto &run : runs)
            EXPECT_LE(run.second - run.first + 1, std::ceil(metrics.height())) << c.height << " at " << run.first;
    }
}

QdOverlayLineItem positionLine(const QString &text, double price, const QColor &back)
{
    QdOverlayLineItem line;
    line.price = price;
    line.text = text;
    line.visible = true;
    line.lineColor = QColor(Qt::yellow);
    line.textColor = QColor(Qt::white);
    line.backgroundColor = back;
    return line;
}

// The box of the colour's pixels inside the rectangle.
QRect colourBox(const QImage &image, const QRect &area, const QColor &colour)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(QdSmallChart, PositionLabelsKeepOffTheCandlesAndEachOther)
{
    KLineChartRig rig(700, 180);
    rig.widget()->getView().showMouseLine = false;
    const QdBarList &bars = *rig.bars;
    const QdAxisClass &main = rig.document().axes.front();
    // A line a little below the second price label, whose tag would cover
    // half of it.
    const auto before = colourRuns(rig.paint(QStringLiteral("small-chart-plain.png")),
                                   QRect(0, 0, int(main.plotRect.left()) - 1, 180), kLabel);
    ASSERT_GE(before.size(), 3u);
    const QdSeriesClass &series = main.series.front();
    const double lineY = (before[1].first + before[1].second) / 2.0 + 12;
    const double below =
        series.maxValue - (lineY - main.plotRect.top()) * (series.maxValue - series.minValue) / main.plotRect.height();
    // The other at a price the last candles cross.
    const double price = (bars.getLastBar().high + bars.getLastBar().low) / 2;
    QdPositionOverlaySet positions;
    positions.showLong = positions.showShort = true;
    positions.longLine = positionLine(QStringLiteral("多 2手 均价%1").arg(price), price, kLongBack);
    // A text too long to go beside its line anywhere: a tag.
    positions.shortLine = positionLine(
        QStringLiteral("空头一手均价%1浮动盈亏一百二十元保证金六千二百八十二元").arg(below), below, kShortBack);
    rig.control->setPositionOverlays(positions);
    const QImage image = rig.paint(QStringLiteral("small-chart-positions.png"));

    const QRect pane = main.rect.toAlignedRect();
    const QRect longBox = colourBox(image, pane, kLongBack);
    const QRect shortBox = colourBox(image, pane, kShortBack);
    ASSERT_FALSE(longBox.isEmpty());
    ASSERT_FALSE(shortBox.isEmpty());
    EXPECT_LT(shortBox.right(), main.plotRect.left()) << "a tag in the price column";
    EXPECT_FALSE(longBox.intersects(shortBox));
    // The candles as the chart maps them.
    QdPaintContextClass &context = rig.widget()->getView().context;
    const double half = context.barSlotWidth() / 2;
    auto y = [&](double value) {
        return main.plotRect.top() + (series.maxValue - value) * main.plotRect.height() / (series.maxValue - series.minValue);
    };
    for (int i = context.barWindowFirst; i <= context.barWindowLast; ++i) {
        const double x = context.barIndexToX(i);
        const QRectF candle(QPointF(x - half, y(bars[i].high)), QPointF(x + half, y(bars[i].low)));
        for (const QRect &box : {longBox, shortBox})
            EXPECT_FALSE(candle.intersects(QRectF(box).adjusted(1, 1, -1, -1)))
                << i << " of " << context.barWindowLast << " candle " << candle.left() << "," << candle.top() << " " << candle.right() << "," << candle.bottom() << " box " << box.left() << "," << box.top() << " " << box.right() << "," << box.bottom();
    }
    // The price labels leave the tags in their column alone.
    const auto labels = colourRuns(image, QRect(0, pane.top(), int(main.plotRect.left()) - 1, pane.height()), kLabel);
    // (A label under a tag shows as a run of rows ending at the tag's edge.)
    for (const auto &run : labels) {
        const QRect row(0, run.first - 3, int(main.plotRect.left()), run.second - run.first + 7);
        EXPECT_FALSE(row.intersects(longBox) || row.intersects(shortBox)) << run.first;
    }
}

TEST(QdSmallChart, LabelWithoutRoomIsLeftOut)
{
    QdOverlayLabelPlacer placer(QRectF(0, 0, 100, 50), QRectF(-40, 0, 35, 50));
    // Candles over the whole pane but a free corner at the top right.
    placer.addCandle(0, 70, 0, 50);
    placer.addCandle(70, 100, 20, 50);
    const QRectF first = placer.besideLine(10, QSizeF(25, 12));
    EXPECT_EQ(first, QRectF(73, 0, 25, 12));
    // The same line again: the room beside it is taken.
    EXPECT_TRUE(placer.besideLine(10, QSizeF(25, 12)).isEmpty());
    // Wider than the pane.
    EXPECT_TRUE(placer.besideLine(10, QSizeF(120, 12)).isEmpty());
    // Tags in the column: centred on the line, then below and above it,
    // then none.
    EXPECT_EQ(placer.inColumn(25, 12), QRectF(-40, 19, 35, 12));
    EXPECT_EQ(placer.inColumn(25, 12), QRectF(-40, 32, 35, 12));
    EXPECT_EQ(placer.inColumn(25, 12), QRectF(-40, 6, 35, 12));
    EXPECT_TRUE(placer.inColumn(25, 12).isEmpty());
}

TEST(QdSmallChart, InformationBoxKeepsOffTheLinesLabels)
{
    const QRectF inner(50, 20, 600, 150);
    const QSizeF size(80, 60);
    const QRectF topLeft(53, 23, 80, 60), topRight(567, 23, 80, 60), bottomLeft(53, 107, 80, 60),
        bottomRight(567, 107, 80, 60);
    // A label at each place the box tries, in the order it tries them with
    // the cursor on the right.
    const QRectF labels[] = {QRectF(60, 30, 40, 14), QRectF(600, 40, 40, 14), QRectF(70, 150, 40, 14),
                             QRectF(580, 120, 40, 14)};
    const QRectF expected[] = {topLeft, topRight, bottomLeft, bottomRight, QRectF()};
    std::vector<QRectF> avoid;
    for (const QRectF &want : expected) {
        const QRectF box = QdInfoBox::place(inner, 500, size, avoid);
        EXPECT_EQ(box, want) << avoid.size();
        if (avoid.size() < 4)
            avoid.push_back(labels[avoid.size()]);
    }
    // With the cursor on the left the box starts on the right.
    EXPECT_EQ(QdInfoBox::place(inner, 100, size), topRight);
}

TEST(QdSmallChart, InformationBoxShowsWholeRowsInALowPane)
{
    const std::vector<QdInfoBox::Row> rows = QdInfoBox::rows(
        minuteBars(kFirstDay, 2)[1], 3980, 0, QdPalette());
    const std::vector<QdInfoBox::Row> compact = QdInfoBox::compactRows(rows);
    ASSERT_EQ(compact.size(), 9u);
    EXPECT_EQ(compact[0].text, rows[0].text);
    EXPECT_EQ(compact[1].text, QStringLiteral("开盘 ") + rows[2].text);
    EXPECT_EQ(compact[8].text, QStringLiteral("幅度 ") + rows[16].text);

    KLineChartRig rig(700, 180);
    rig.widget()->getDocument().getMainAxis()->setLabel(QStringLiteral("MA"));
    rig.widget()->getPalette().foreground = QColor(250, 250, 7);
    const QRectF inner = rig.document().axes.front().plotRect;
    rig.widget()->getView().cursorPos = QPoint(int(inner.right()) - 40, int(inner.center().y()));
    const QImage image = rig.paint(QStringLiteral("small-chart-info.png"));
    // The box, framed in the foreground colour, ends inside the pane.
    const QColor frame = rig.widget()->getPalette().foreground;
    const QRect below(int(inner.left()) + 1, int(inner.top()), int(inner.width()) - 2,
                      image.height() - int(inner.top()));
    const QRect box = colourBox(image, below, frame);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_LT(box.bottom(), inner.bottom());
}

// A chart beside the quote list and the right panel of a main window of
// 1017 x 800, or narrower: the instrument stays in the title line (its id
// alone where its name leaves no room) and the values the title lines have
// no room for go on over the top of the panes, down to MACD's last.
TEST(QdSmallChart, NarrowChartKeepsItsInstrumentAndEveryIndicatorValue)
{
    const QColor instrument(255, 255, 255);
    // The colour of MACD's third value; a few of its pixels are edges of
    // other texts, the value itself has scores of them.
    const QColor macdValue(128, 128, 128);
    for (int width : {460, 300}) {
        SCOPED_TRACE(width);
        KLineChartRig rig(width, 420);
        rig.widget()->getView().cursorPos = QPoint(width - 40, 5);
        const QImage image = rig.paint(QStringLiteral("narrow-chart-%1.png").arg(width));
        const std::vector<QdAxisClass> &axes = rig.document().axes;
        ASSERT_EQ(axes.size(), 3u);
        const QRectF main = axes.front().plotRect;
        const QRect titleLine(int(main.left()), 0, 40, int(main.top()) - 1);
        EXPECT_FALSE(colourBox(image, titleLine, instrument).isEmpty());
        if (width < 460)
            continue;
        const QRectF macd = axes.back().rect;
        ASSERT_FALSE(axes.back().plotRect.isEmpty());
        int valuePixels = 0;
        for (int y = int(macd.top()); y < int(macd.bottom()); ++y) {
            for (int x = int(macd.left()); x < int(macd.right()); ++x)
                valuePixels += image.pixelColor(x, y) == macdValue;
        }
        EXPECT_GT(valuePixels, 50);
    }
}

} // namespace
