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

    // What the main window shows where the floating trading window may go.
    struct MainWindowAreas
    {
        QRect available;
        QRect mainWindow;
        // The charts shown (null: none) and the workspaces around them.
        QRect charts;
        QRect workspaces;
        // The quote list left of the workspaces; null while it is hidden.
        QRect quoteList;
    };
    // Where the floating trading window opens, from where it stood: the
    // first time beside the main window where a band of the screen holds it
    // readable; then a place over a chart or over the quote list, off the
    // screen or too small to read gives way to one clear of the charts (or
    // of the workspaces without a chart) right of the quote list, or, where
    // the screen has no such band, over their lower part, where the docked
    // window would stand. None where it stays where it was.
    static std::optional<QRect> tradingWindow(const QRect &current, bool firstTime, const QSize &wanted,
                                              const QSize &minimum, const MainWindowAreas &areas);
};
