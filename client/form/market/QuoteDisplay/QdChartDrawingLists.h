#pragma once

#include "quotedisplay/QdDrawObjectParam.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// The drawings of a chart window, one list per instrument and chart: the
// K-line chart of each period and the time-share chart. A list is made the
// first time its chart shows and kept until the window goes, so that the
// drawings come back with their instrument and period; the chart widget
// edits the list it is handed in place. GUI thread only.
class QdChartDrawingLists
{
public:
    using List = std::shared_ptr<QList<QuoteDisplay::QdDrawObjectParam>>;

    // The list of the instrument's K-line chart in the period, or of its
    // time-share chart.
    List listFor(const QString &instrumentId, bool kLineChart, int period);

private:
    QMap<QString, List> drawObjects;
};
