#pragma once

#include <QFont>
#include <QStringList>

// The font of texts laid out in columns by character count, such as a
// broker's settlement statement. Such a text counts a Han character as two
// columns, so the font must draw it exactly twice as wide as a Latin one: a
// plain monospace font whose Han characters come from a proportional
// fallback does not, and the statement's '|' columns would drift apart.
class FixedPitchFont
{
public:
    // Tried in this order; the first the machine has is used.
    static const QStringList &families();
    // That font at the point size of the given one; where none of the
    // families is installed, the system's monospace font.
    static QFont textFont(const QFont &like);
};
