#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// Where a window opens beside what it must not cover: the floating trading
// window beside the main window (so that the quote list's right-hand columns
// and the status bar stay in view) or beside the workspaces' charts, the
// blocked-order list beside the order panels.
class FloatingWindowPlacement
{
public:
    // The first of the free bands below, right of, above and left of the
    // covered rectangle (mainWindow; inside the available screen area) that
    // holds the wanted size; otherwise the band that holds the largest window
    // between the minimum and the wanted size, the window cut down to the
    // band. None when no band holds even the minimum.
    static std::optional<QRect> place(const QSize &wanted, const QSize &minimum, const QRect &mainWindow,
                                      const QRect &available);
    // Where no band beside the covered rectangle holds even the minimum (a
    // main window over the whole screen): over the rectangle's lower part,
    // where a docked window would stand, within its width where that is
    // no less than the minimum, and inside the available area.
    static QRect overLowerPart(const QSize &wanted, const QSize &minimum, const QRect &covered,
                               const QRect &available);
};
