#pragma once

#include "quotedisplay/QdContext.h"

namespace QuoteDisplay {

// The time-layout pass: graphs report the time span of their data.
class QdTimeLayoutContext : public QdContext
{
public:
    virtual void addTimeRange(const QDateTime &begin, const QDateTime &end) = 0;
    // An invalid time is ignored.
    virtual void addTime(const QDateTime &time) = 0;
};

} // namespace QuoteDisplay
