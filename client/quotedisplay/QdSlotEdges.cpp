/*
 * Decides at construction whether bar edges can follow from bar indexes, and captures the window's
 * first bar, slot width and left edge for that. Items outside the window, or lists that are not
 * the window's, fall back to two time lookups per bar.
 */
#include "quotedisplay/QdSlotEdges.h"

#include "quotedisplay/QdPaintContextClass.h"

namespace QuoteDisplay {

bool QdSlotEdges::Layout::operator==(const Layout &other) const
{
    return first == other.first && firstBar == other.firstBar && width == other.width && left == other.left;
}

QdSlotEdges::QdSlotEdges(QdPaintContextClass &paintContext, const QdBarList *bars,
                         const std::vector<QdBarDisplayItem> &displayItems)
    : context(paintContext)
    , items(displayItems)
{
    // The window's indexes count bars of one particular list, so another list cannot use them.
    inWindow = context.barWindowActive() && context.barWindowList == bars;
    if (inWindow && !items.empty()) {
        layoutInWindow.first = context.barWindowFirst;
        last = context.barWindowLast;
        layoutInWindow.width = context.barSlotWidth();
        layoutInWindow.left = context.getPlotRect().x();
        layoutInWindow.firstBar = items.front().barIndex;
    }
}

void QdSlotEdges::timeEdges(size_t i, double &x0, double &x1) const
{
    x0 = context.timeToX(items[i].bar.startTime);
    x1 = context.timeToX(items[i].bar.endTime);
}

bool QdSlotEdges::denserThanPixels() const
{
    if (!inWindow || items.empty() || !(layoutInWindow.width > 0.0 && layoutInWindow.width < 1.0))
        return false;
    // Items follow consecutive bars, so checking both ends covers those between.
    return items.front().barIndex >= layoutInWindow.first && items.back().barIndex <= last;
}

const QdSlotEdges::Layout &QdSlotEdges::layout() const
{
    return layoutInWindow;
}

} // namespace QuoteDisplay
