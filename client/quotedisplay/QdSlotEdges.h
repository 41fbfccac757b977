#pragma once

#include "quotedisplay/QdBarDisplayItem.h"

#include <vector>

namespace QuoteDisplay {

class QdBarList;
class QdPaintContextClass;

// The x of a bar's start and end for one paint. In the bar window a bar
// fills its slot: its edges follow from its index, without two time lookups
// per bar. GUI thread only.
class QdSlotEdges
{
public:
    // What the edges of the items follow from in the bar window; equal
    // layouts give equal edges.
    struct Layout
    {
        int first = 0;
        int firstBar = 0;
        double width = 0.0;
        double left = 0.0;
        bool operator==(const Layout &other) const;
    };

    QdSlotEdges(QdPaintContextClass &paintContext, const QdBarList *bars,
                const std::vector<QdBarDisplayItem> &displayItems);

    // The edges of the slot of item i; items follow their bars one to one.
    void get(size_t i, double &x0, double &x1) const
    {
        const int barIndex = layoutInWindow.firstBar + int(i);
        if (inWindow && layoutInWindow.width > 0.0 && barIndex >= layoutInWindow.first && barIndex <= last) {
            x0 = (barIndex - layoutInWindow.first) * layoutInWindow.width + layoutInWindow.left;
            x1 = x0 + layoutInWindow.width;
            return;
        }
        timeEdges(i, x0, x1);
    }

    double centre(size_t i) const
    {
        double x0 = 0.0;
        double x1 = 0.0;
        get(i, x0, x1);
        return (x0 + x1) / 2.0;
    }

    // Whether every item lies in the bar window with more than one bar to
    // a pixel; then layout() decides every edge.
    bool denserThanPixels() const;
    const Layout &layout() const;

private:
    void timeEdges(size_t i, double &x0, double &x1) const;

    QdPaintContextClass &context;
    const std::vector<QdBarDisplayItem> &items;
    bool inWindow = false;
    int last = -1;
    Layout layoutInWindow;
};

} // namespace QuoteDisplay
