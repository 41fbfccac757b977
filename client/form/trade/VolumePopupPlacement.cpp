/*
 * Tests four fixed places around the volume box in order of preference and gives the first that
 * passes.
 */
#include "form/trade/VolumePopupPlacement.h"

std::optional<QPoint> VolumePopupPlacement::place(const QRect &volumeBox, const QSize &pad, const QRect &owner,
                                                  const QList<QRect> &keepClear)
{
    // QRect::bottom() is the last row inside: a box at y 100, 20 high, has bottom 119, so the
    // place below starts at 120.
    const QPoint candidates[] = {
        QPoint(volumeBox.left(), volumeBox.bottom() + 1),
        QPoint(volumeBox.left(), volumeBox.top() - pad.height()),
        QPoint(volumeBox.right() + 1, volumeBox.top()),
        QPoint(volumeBox.left() - pad.width(), volumeBox.top()),
    };
    for (const QPoint &corner : candidates) {
        const QRect area(corner, pad);
        if (!owner.contains(area))
            continue;
        bool clear = true;
        for (const QRect &keep : keepClear)
            clear = clear && !area.intersects(keep);
        if (clear)
            return corner;
    }
    return std::nullopt;
}
