/*
 * Computes window positions from rectangles alone, without touching a window. place tries the four
 * bands around a covered rectangle, overLowerPart gives the position over it, and tradingWindow
 * first decides whether the window must move and then uses the one with the other as its fallback.
 * Right and bottom edges are inclusive, as QRect has them, hence the many steps of one pixel.
 */
#include "form/FloatingWindowPlacement.h"

#include <QtGlobal>

namespace {

struct Band
{
    QRect free;
    // The window's corner in the band, nearest to the main window, for a
    // window of the given size.
    QPoint (*corner)(const QRect &band, const QRect &main, const QSize &size);
};

// Moves a start back so that the length ends by last: wanted 1800 in 0 to 1919 with length 400
// gives 1520. A length larger than the range starts at first.
int clampedStart(int wanted, int first, int last, int length)
{
    return qMax(first, qMin(wanted, last - length + 1));
}

QPoint below(const QRect &band, const QRect &main, const QSize &size)
{
    return QPoint(clampedStart(main.left(), band.left(), band.right(), size.width()), band.top());
}

QPoint rightOf(const QRect &band, const QRect &main, const QSize &size)
{
    return QPoint(band.left(), clampedStart(main.top(), band.top(), band.bottom(), size.height()));
}

QPoint above(const QRect &band, const QRect &main, const QSize &size)
{
    return QPoint(clampedStart(main.left(), band.left(), band.right(), size.width()), band.bottom() - size.height() + 1);
}

QPoint leftOf(const QRect &band, const QRect &main, const QSize &size)
{
    return QPoint(band.right() - size.width() + 1, clampedStart(main.top(), band.top(), band.bottom(), size.height()));
}

} // namespace

std::optional<QRect> FloatingWindowPlacement::place(const QSize &wanted, const QSize &minimum, const QRect &mainWindow,
                                                    const QRect &available)
{
    const QRect &a = available;
    const QRect &m = mainWindow;
    // The order is the preference: the first band that holds the wanted size wins, even if a later
    // one is larger. Bands overlap at the corners, as each spans the full width or height of the
    // screen area.
    const Band bands[] = {
        {QRect(QPoint(a.left(), m.bottom() + 1), a.bottomRight()), below},
        {QRect(QPoint(m.right() + 1, a.top()), a.bottomRight()), rightOf},
        {QRect(a.topLeft(), QPoint(a.right(), m.top() - 1)), above},
        {QRect(a.topLeft(), QPoint(m.left() - 1, a.bottom())), leftOf},
    };
    for (const Band &band : bands) {
        if (band.free.width() >= wanted.width() && band.free.height() >= wanted.height())
            return QRect(band.corner(band.free, m, wanted), wanted);
    }
    std::optional<QRect> largest;
    for (const Band &band : bands) {
        const QSize size = wanted.boundedTo(band.free.size());
        // A covered rectangle that reaches the screen's edge leaves a band without width or height
        // there, which is skipped here.
        if (size.isEmpty() || size.width() < minimum.width() || size.height() < minimum.height())
            continue;
        // Strictly larger, so of two equal areas the earlier band is kept.
        if (!largest || size.width() * size.height() > largest->width() * largest->height())
            largest = QRect(band.corner(band.free, m, size), size);
    }
    return largest;
}

QRect FloatingWindowPlacement::overLowerPart(const QSize &wanted, const QSize &minimum, const QRect &covered,
                                            const QRect &available)
{
    // The covered width limits the wanted one, but the minimum outweighs it: wanted 900, covered
    // 600 and minimum 700 give 700. The available width has the last word.
    const int width = qMin(qMax(qMin(wanted.width(), covered.width()), minimum.width()), available.width());
    const int height = qMin(qMax(wanted.height(), minimum.height()), available.height());
    // Wider than the rectangle, the window reaches out on its left.
    const int left = clampedStart(qMin(covered.left(), covered.right() - width + 1), available.left(),
                                  available.right(), width);
    const int top = clampedStart(covered.bottom() - height + 1, available.top(), available.bottom(), height);
    return QRect(left, top, width, height);
}

std::optional<QRect> FloatingWindowPlacement::tradingWindow(const QRect &current, bool firstTime, const QSize &wanted,
                                                            const QSize &minimum, const MainWindowAreas &areas)
{
    std::optional<QRect> moved;
    if (firstTime)
        moved = place(wanted, minimum, areas.mainWindow, areas.available);
    const QRect at = moved.value_or(current);
    const bool readable = at.width() >= minimum.width() && at.height() >= minimum.height();
    // A null chart or quote list rectangle intersects nothing, so a hidden one does not force a
    // move. On the first opening this tests the new place, not the old one.
    if (!at.intersects(areas.charts) && !at.intersects(areas.quoteList) && areas.available.contains(at) && readable)
        return moved;
    const QRect covered = areas.charts.isNull() ? areas.workspaces : areas.charts;
    // The quote list stays in view: the room left of what may be covered
    // ends at it.
    QRect room = areas.available;
    // A quote list ending at 399 lets the room begin at 400. One that reaches into the covered
    // area does not narrow it.
    if (!areas.quoteList.isNull() && areas.quoteList.right() < covered.left())
        room.setLeft(qMax(room.left(), areas.quoteList.right() + 1));
    return place(wanted, minimum, covered, room).value_or(overLowerPart(wanted, minimum, covered, room));
}
