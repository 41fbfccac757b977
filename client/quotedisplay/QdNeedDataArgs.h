#pragma once

#include <QDateTime>

#include <cstdint>

namespace QuoteDisplay {

// What the chart widget asks its host for: a time range (kind 0) or a number
// of bars before the oldest one held (kind 1). Lives only for the duration of
// the history callback; the host copies what it needs.
struct QdNeedDataArgs
{
    QDateTime begin;
    QDateTime end;
    int32_t kind = 0;
    int32_t countMode = 0;
    int32_t count = 0;
    QDateTime anchor;
};

} // namespace QuoteDisplay
