#include "quotedisplay/QdCurvePoints.h"

#include <limits>

namespace QuoteDisplay {

namespace {

// floor without a library call: positions are far inside the int range.
int pixelColumn(double x)
{
    if (!(x > std::numeric_limits<int>::min() && x < std::numeric_limits<int>::max()))
        return x > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    const int truncated = int(x);
    return truncated > x ? truncated - 1 : truncated;
}

} // namespace

void QdCurvePoints::add(const QPointF &point)
{
    const int pointColumn = pixelColumn(point.x());
    if (count == 0 || pointColumn != column) {
        flushColumn();
        column = pointColumn;
        first = top = low = last = point;
        topOrder = lowOrder = 0;
        count = 1;
        return;
    }
    if (count == 1)
        second = point;
    if (point.y() < top.y()) {
        top = point;
        topOrder = count;
    }
    if (point.y() > low.y()) {
        low = point;
        lowOrder = count;
    }
    last = point;
    ++count;
}

bool QdCurvePoints::isEmpty() const
{
    return count == 0 && kept.isEmpty();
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
