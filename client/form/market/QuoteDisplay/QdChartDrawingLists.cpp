/*
 * Keeps drawing lists under text keys such as "X|KLine|5" or "X|MLine"; the time-share key leaves
 * the period out, so its list is the same in every period.
 */
#include "form/market/QuoteDisplay/QdChartDrawingLists.h"

QdChartDrawingLists::List QdChartDrawingLists::listFor(const QString &instrumentId, bool kLineChart, int period)
{
    const QString key = kLineChart
        ? QStringLiteral("%1|%2|%3").arg(instrumentId, QStringLiteral("KLine")).arg(period)
        : QStringLiteral("%1|%2").arg(instrumentId, QStringLiteral("MLine"));
    // Must be a reference: a new key starts as a null pointer, and the assignment below stores the
    // list in the map itself.
    List &list = drawObjects[key];
    if (!list)
        list = std::make_shared<QList<QuoteDisplay::QdDrawObjectParam>>();
    return list;
}
