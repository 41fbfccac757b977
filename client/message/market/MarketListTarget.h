#pragma once

#include <QtGlobal>

class MarketListElement;

// One list of records that a list answer's pass fills, element by element.
class MarketListTarget
{
public:
    virtual ~MarketListTarget() = default;
    // Appends the record read from the element.
    virtual void append(const MarketListElement &element) = 0;
    virtual void dropLast() = 0;
    // Puts `count` records of elements of nothing before the others.
    virtual void prependEmpty(qint64 count) = 0;
    virtual void clear() = 0;
};
