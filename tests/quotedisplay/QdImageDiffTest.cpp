/*
 * Compares images with a black 100 by 60 one and checks the rectangles returned. Images of equal
 * size and format are searched for changed pixels by bands of rows, and the rectangles are
 * expected from the top band down. An image of another size or format gives one rectangle, the
 * whole of the first argument.
 */
#include "quotedisplay/QdImageDiff.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

using QuoteDisplay::QdImageDiff;

// The rectangles cover every changed pixel, band by band, and nothing of a
// band that did not change.
TEST(QdImageDiffTest, RectanglesCoverTheChangedPixelsByBand)
{
    // The last case needs row 59 to lie in the fourth band: with 20 rows to a band it would lie in
    // the third, and the expected top of 3 * band would be wrong.
    const int band = QdImageDiff::bandRows;
    struct Case
    {
        const char *name;
        std::vector<QPoint> changed;
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, {}},
        {"one pixel", {{30, 5}}, {QRect(QPoint(30, 0), QPoint(30, band - 1))}},
        {"first and last column of one band", {{0, band + 2}, {99, 2 * band - 1}},
         {QRect(QPoint(0, band), QPoint(99, 2 * band - 1))}},
        {"two bands", {{10, 1}, {40, band}}, {QRect(QPoint(10, 0), QPoint(10, band - 1)),
                                               QRect(QPoint(40, band), QPoint(40, 2 * band - 1))}},
        {"the short last band", {{7, 59}}, {QRect(QPoint(7, 3 * band), QPoint(7, 59))}},
    };
    QImage before(100, 60, QImage::Format_ARGB32_Premultiplied);
    before.fill(Qt::black);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage now = before.copy();
        for (const QPoint &point : c.changed)
            now.setPixel(point, 0xffff0000);
        EXPECT_EQ(QdImageDiff::changedRects(now, before), c.expected);
    }
}

TEST(QdImageDiffTest, ImagesOfAnotherSizeOrFormatDifferEverywhere)
{
    QImage before(100, 60, QImage::Format_ARGB32_Premultiplied);
    before.fill(Qt::black);
    // The pixels of this image are never set, so the size alone has to decide the result.
    const QImage wider(101, 60, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(QdImageDiff::changedRects(wider, before), std::vector<QRect>{wider.rect()});
    const QImage other = before.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(QdImageDiff::changedRects(other, before), std::vector<QRect>{other.rect()});
}

} // namespace
