/*
 * Paints single overlay lines into a small image and reads the pixels back to find where the line
 * and its label box landed. A helper builds a visible red line with a dark blue box, and a canvas
 * pairs the image with a mapper from prices to rows. The row scanners then look for those two
 * colours in fixed columns, so the colours must stay distinct from each other and from the black
 * background. The mapper's handling of an empty value range is checked directly, without painting.
 */
#include "quotedisplay/QdGraphOverlayLineMapper.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdOverlayLines.h"
#include "quotedisplay/QdPositionOverlaySet.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QuoteDisplay;

namespace {

QdOverlayLineItem line(double price, const QString &text = QStringLiteral("多 2手"))
{
    QdOverlayLineItem item;
    item.price = price;
    item.text = text;
    item.lineColor = QColor(Qt::red);
    item.textColor = QColor(Qt::white);
    item.backgroundColor = QColor(0, 0, 128);
    item.penStyle = 1;
    item.visible = true;
    return item;
}

// Rows of the image that hold the line colour in column 300 (right of any
// label box).
QList<int> lineRows(const QImage &image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        // The match is exact, so a pixel blended by antialiasing would not count as part of the
        // line.
        if (image.pixelColor(300, y) == QColor(Qt::red))
            rows << y;
    }
    return rows;
}

// Rows holding the box background in column 5.
QList<int> boxRows(const QImage &image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(5, y) == QColor(0, 0, 128))
            rows << y;
    }
    return rows;
}

struct Canvas
{
    Canvas()
        : image(400, 220, QImage::Format_ARGB32_Premultiplied)
    {
        // A newly built QImage has undefined contents, so it is filled before the colours are
        // searched for.
        image.fill(Qt::black);
    }
    void paint(const QdOverlayLineItem &item)
    {
        // The painter lives only for this call, so painting has ended before a test reads the
        // image.
        QPainter painter(&image);
        paintOverlayLine(mapper, &painter, item);
    }
    QImage image;
    // Prices 100..200 over rows 10..210.
    QdGraphOverlayLineMapper mapper{QRectF(0, 10, 400, 200), 100, 200, 1.0};
};

TEST(QdOverlayLinesTest, Defaults)
{
    const QdOverlayLineItem item;
    EXPECT_EQ(item.price, 0.0);
    EXPECT_FALSE(item.lineColor.isValid());
    EXPECT_EQ(item.backgroundColor, QColor(Qt::black));
    EXPECT_EQ(item.penStyle, 2);
    EXPECT_FALSE(item.visible);
    const QdPositionOverlaySet set;
    EXPECT_FALSE(set.showLong);
    EXPECT_FALSE(set.showShort);
}

TEST(QdOverlayLinesTest, Placement)
{
    struct Case
    {
        const char *name;
        double price;
        int lineRow;
        bool boxBelow;
    };
    // Rows follow 10 + (200 - price) * 2, so 150 lands on 10 + 100 = 110. Prices outside 100..200
    // are held at the nearer edge, and at the bottom the row is 209, not 210. The box goes above
    // the line except at the top edge, where there is no room.
    const Case cases[] = {
        {"inside the range, box above", 150, 110, false},
        {"above the range sticks to the top, box below", 500, 10, true},
        {"at the bottom half a pixel up, box above", 100, 209, false},
        {"below the range likewise", -3, 209, false},
    };
    for (const Case &c : cases) {
        Canvas canvas;
        canvas.paint(line(c.price));
        const QList<int> rows = lineRows(canvas.image);
        ASSERT_FALSE(rows.isEmpty()) << c.name;
        EXPECT_EQ(rows.front(), c.lineRow) << c.name;
        const QList<int> box = boxRows(canvas.image);
        ASSERT_FALSE(box.isEmpty()) << c.name;
        if (c.boxBelow)
            EXPECT_GT(box.front(), c.lineRow) << c.name;
        else
            EXPECT_LT(box.back(), c.lineRow) << c.name;
    }
}

TEST(QdOverlayLinesTest, HiddenOrTextlessLinesDrawNothing)
{
    QdOverlayLineItem hidden = line(150);
    hidden.visible = false;
    for (const QdOverlayLineItem &item : {hidden, line(150, QString())}) {
        Canvas canvas;
        canvas.paint(item);
        EXPECT_TRUE(lineRows(canvas.image).isEmpty());
        EXPECT_TRUE(boxRows(canvas.image).isEmpty());
    }
    Canvas canvas;
    // No pixel is checked for a price that is not a number; the call only has to return.
    canvas.paint(line(std::numeric_limits<double>::quiet_NaN()));
}

TEST(QdOverlayLinesTest, DashPatternReplacesTheStyle)
{
    QdOverlayLineItem item = line(150);
    item.dashPattern = {4, 4};
    Canvas canvas;
    canvas.paint(item);
    int red = 0;
    // Of the 64 columns sampled, a solid line would colour all and a missing one none. Equal
    // dashes and gaps should colour about half, and the bounds of 16 and 48 leave room for where
    // the pattern starts.
    for (int x = 200; x < 264; ++x)
        red += canvas.image.pixelColor(x, 110) == QColor(Qt::red);
    EXPECT_GT(red, 16);
    EXPECT_LT(red, 48);
}

TEST(QdOverlayLinesTest, DegenerateRangeIsWidened)
{
    // Equal limits of 50 are widened to 50..51, so 50.5 falls in the middle of the 100 px height.
    // A pixel ratio of 0 is replaced by 1.
    const QdGraphOverlayLineMapper mapper(QRectF(0, 0, 100, 100), 50, 50, 0);
    EXPECT_EQ(mapper.maxValue(), 51);
    EXPECT_DOUBLE_EQ(mapper.valueToY(50.5), 50);
    EXPECT_EQ(mapper.pixelRatio(), 1.0);
    const QdGraphOverlayLineMapper zero(QRectF(0, 0, 100, 100), 0, 0, 2);
    EXPECT_TRUE(std::isfinite(zero.valueToY(0)));
}

} // namespace
