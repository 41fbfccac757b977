#pragma once

#include "quotedisplay/QdChartPainter.h"

#include <QFont>

#include <cstdint>

namespace QuoteDisplay {

class QdChartView;

// Everything a chart's base layer shows besides the view's layout (which
// QdChartView counts) folded into one number: a change of the number means
// the base must be painted again. GUI thread only.
class QdChartBaseKey
{
public:
    static uint64_t of(const QdChartView &view, const QdChartPainter::Overlays &overlays, double pixelRatio,
                       const QFont &font);
};

} // namespace QuoteDisplay
