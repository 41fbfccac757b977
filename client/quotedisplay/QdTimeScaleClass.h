#pragma once

#include "quotedisplay/QdTimeScale.h"

namespace QuoteDisplay {

// Sessions are kept sorted, each ending after it begins, none overlapping or
// touching another (touching ones are merged when added). Each carries the
// trading milliseconds at which it starts and ends; the first starts at 0 and
// each next one where the previous ends.
class QdTimeScaleClass : public QdTimeScale
{
public:
    struct Entry : QdTimeSegment
    {
        int64_t cumulativeStartMsecs = 0;
        int64_t cumulativeEndMsecs = 0;
        // beginTime and endTime as epoch milliseconds, compared on every lookup.
        int64_t beginMsecs = 0;
        int64_t endMsecs = 0;
    };

    QDateTime addTradingSecs(const QDateTime &time, int seconds) override;
    void addSegment(const QdTimeSegment &segment) override;
    void addSegments(const std::vector<QdTimeSegment> &segments) override;
    QTime getDayStartTime() const override;
    void setDayStartTime(const QTime &time) override;
    void clear() override;
    bool contains(const QDateTime &time) override;
    int64_t toTradingMsecs(const QDateTime &time) override;
    QDateTime fromTradingMsecs(int64_t msecs) override;
    QDateTime fromTradingMsecsStrict(int64_t msecs) override;
    QDateTime getEndTime() const override;
    QDateTime getStartTime() const override;
    int getTradingDay(const QDateTime &time) override;
    QdTimeSegment getSegment(const QDate &tradingDay) const override;
    bool isSameTradingDay(const QDateTime &a, const QDateTime &b) override;
    int getSegmentCount() const override;

private:
    // Where a time lies: inside session index, or in the gap after session
    // index (index -1: before the first session).
    struct Place
    {
        int index;
        bool inside;
    };

    void insertSegment(const QdTimeSegment &segment);
    void mergeNeighbours(size_t index);
    void recomputeCumulative();
    Place findTime(int64_t time);
    // Last session in [lower, upper) beginning at or before the time; lower - 1
    // when none does.
    int lastBeginningAtOrBefore(int64_t time, int lower, int upper) const;
    Place placeIn(int64_t time, int index) const;
    int64_t toMsecsOfPlace(int64_t time, const Place &place) const;
    int64_t wallMsecsAt(int64_t tradingMsecs);
    int64_t totalMsecs() const;

    QTime dayStartTime = QTime(20, 0);
    int lastTimeIndex = 0;
    int lastMsecsIndex = 0;
    std::vector<Entry> segments;
};

} // namespace QuoteDisplay
