#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where the preset-volume pad opens beside an order-entry widget's volume
// box. The pad fills its own background and takes the clicks on it, so it
// must never lie over an order button: a click meant for "买开" would pick a
// preset volume instead.
class VolumePopupPlacement
{
public:
    // The top-left corner of the pad, in the owner's coordinates: the first
    // of below, above, right of and left of the volume box that lies inside
    // the owner and over none of the rectangles to keep clear; none when no
    // side fits, and the pad stays closed.
    static std::optional<QPoint> place(const QRect &volumeBox, const QSize &pad, const QRect &owner,
                                       const QList<QRect> &keepClear);
};
