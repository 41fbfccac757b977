#pragma once

#include <QColor>
#include <QString>

namespace QuoteDisplay {

// The sub-scale text of a pane at one height; an invalid colour means the
// widget's own.
struct QdSubScaleResult
{
    QColor color;
    QString text;
};

} // namespace QuoteDisplay
