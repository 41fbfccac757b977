#pragma once

#include "quotedisplay/QdContext.h"

namespace QuoteDisplay {

// The layout pass: graphs widen the value range of the current series; NaN
// values add nothing.
class QdLayoutContext : public QdContext
{
public:
    virtual double getMaxValue() const = 0;
    virtual double getMinValue() const = 0;
    virtual double timeToX(const QDateTime &time) = 0;
    virtual void addValueRange(double low, double high) = 0;
    virtual void addValue(double value) = 0;
};

} // namespace QuoteDisplay
