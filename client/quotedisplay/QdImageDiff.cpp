/*
 * Compares two images band by band and returns the rectangles that need refreshing. Equal rows are
 * dismissed with one memcmp; only a differing row is scanned from both ends, and its columns widen
 * the band's extent.
 */
#include "quotedisplay/QdImageDiff.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace QuoteDisplay {

std::vector<QRect> QdImageDiff::changedRects(const QImage &now, const QImage &before)
{
    if (now.size() != before.size() || now.format() != before.format() || now.depth() != 32)
        return {now.rect()};
    std::vector<QRect> rects;
    const int width = now.width();
    const size_t rowBytes = size_t(width) * 4;
    for (int top = 0; top < now.height(); top += bandRows) {
        const int bottom = std::min(top + bandRows, now.height());
        // Start values of an empty extent: right stays below left when no row of the band differs,
        // and no rectangle is added.
        int left = width;
        int right = -1;
        for (int y = top; y < bottom; ++y) {
            const auto *a = reinterpret_cast<const uint32_t *>(now.constScanLine(y));
            const auto *b = reinterpret_cast<const uint32_t *>(before.constScanLine(y));
            if (std::memcmp(a, b, rowBytes) == 0)
                continue;
            int first = 0;
            // Neither scan needs a bounds check, because memcmp has already found a differing
            // pixel in this row.
            while (a[first] == b[first])
                ++first;
            int last = width - 1;
            while (a[last] == b[last])
                --last;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        if (right >= left)
            rects.push_back(QRect(QPoint(left, top), QPoint(right, bottom - 1)));
    }
    return rects;
}

} // namespace QuoteDisplay
