#pragma once

#include "form/market/SelectionColours.h"

#include <QColor>

// Contrast ratio of two colours as the web accessibility guidelines define
// it: 1 for the same colour, 21 for black on white. Text is readable from
// about 3 for large text and 4.5 for small. The client's own measure, which
// its selection colours are chosen by (tests/form/market/SelectionColoursTest).
inline double contrastRatio(const QColor &a, const QColor &b)
{
    return SelectionColours::contrast(a, b);
}
