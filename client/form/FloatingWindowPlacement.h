#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// Where the floating trading window first appears: beside the main window,
// never over it, so that the quote list's right-hand columns and the status
// bar stay in view. Once placed, the window stays where the trader moves it.
class FloatingWindowPlacement
{
public:
    // The first of the free bands below, right of, above and left of the main
    // window (inside the available screen area) that holds the wanted size;
    // otherwise the band that holds the largest window between the minimum
    // and the wanted size, the window cut down to the band. None when no band
    // holds even the minimum.
    static std::optional<QRect> place(const QSize &wanted, const QSize &minimum, const QRect &mainWindow,
                                      const QRect &available);
};
