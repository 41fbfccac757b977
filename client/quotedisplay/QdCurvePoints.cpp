/*
 * Closes a pixel column by appending the points worth keeping, and opens the next one. finish
 * closes the last column and moves the result out, leaving the object ready for another curve.
 */
#include "quotedisplay/QdCurvePoints.h"


namespace QuoteDisplay {

void QdCurvePoints::startColumn(int pointColumn, const QPointF &point)
{
    flushColumn();
    column = pointColumn;
    // second is left stale here; it is read only at a count of 2, by which time add has set it.
    first = top = low = last = point;
    topOrder = lowOrder = 0;
    count = 1;
}

void QdCurvePoints::flushColumn()
{
    if (count == 0)
        return;
    if (count <= 2) {
        kept.append(first);
        if (count == 2)
            kept.append(second);
    } else if (low.y() - top.y() < 1.0) {
        kept.append(last);
    } else if (topOrder < lowOrder) {
        kept.append(top);
        kept.append(low);
    } else {
        kept.append(low);
        kept.append(top);
    }
    count = 0;
}

QPolygonF QdCurvePoints::finish()
{
    flushColumn();
    QPolygonF result;
    result.swap(kept);
    return result;
}

} // namespace QuoteDisplay
