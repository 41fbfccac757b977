#pragma once

#include <QMap>
#include <QString>

namespace QuoteDisplay {

// The settings of one pane as a host stores and restores them.
struct QdGraphParam
{
    QString type;
    bool inverted = false;
    // The pane's share of the chart height; 0 keeps the pane's weight. Kept
    // at full width so that a read-then-write round trip keeps a 300000:100000
    // split.
    int weight = 0;
    int precision = 1;
    // The tick of a pane of prices, on which its value labels lie; 0 for a
    // pane of anything else.
    double tick = 0.0;
    QMap<QString, QString> params;
};

} // namespace QuoteDisplay
