#pragma once

#include "quotedisplay/QdOverlayLineItem.h"

namespace QuoteDisplay {

// The lines of the long and the short position of the shown instrument.
struct QdPositionOverlaySet
{
    bool showLong = false;
    QdOverlayLineItem longLine;
    bool showShort = false;
    QdOverlayLineItem shortLine;
};

} // namespace QuoteDisplay
