#pragma once

#include "quotedisplay/QdTimeSegment.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <memory>
#include <vector>

namespace QuoteDisplay {

// Turns wall-clock time into trading time: milliseconds that run only inside
// the instrument's sessions, so that a chart's x axis has no gaps for breaks
// and nights. Lookups remember where the last one ended, so even the read
// operations change the object: GUI thread only.
class QdTimeScale
{
public:
    static std::shared_ptr<QdTimeScale> Create();

    QdTimeScale() = default;
    QdTimeScale(const QdTimeScale &) = default;
    QdTimeScale(QdTimeScale &&) = default;
    QdTimeScale &operator=(const QdTimeScale &) = default;
    QdTimeScale &operator=(QdTimeScale &&) = default;
    virtual ~QdTimeScale() = default;

    virtual QDateTime addTradingSecs(const QDateTime &time, int seconds) = 0;
    // Throws std::invalid_argument "截止日期必须大于起始日期" for a session
    // that does not end after it begins.
    virtual void addSegment(const QdTimeSegment &segment) = 0;
    virtual void addSegments(const std::vector<QdTimeSegment> &segments) = 0;
    virtual QTime getDayStartTime() const = 0;
    virtual void setDayStartTime(const QTime &time) = 0;
    virtual void clear() = 0;
    virtual bool contains(const QDateTime &time) = 0;
    virtual int64_t toTradingMsecs(const QDateTime &time) = 0;
    virtual QDateTime fromTradingMsecs(int64_t msecs) = 0;
    virtual QDateTime fromTradingMsecsStrict(int64_t msecs) = 0;
    virtual QDateTime getEndTime() const = 0;
    virtual QDateTime getStartTime() const = 0;
    virtual int getTradingDay(const QDateTime &time) = 0;
    virtual QdTimeSegment getSegment(const QDate &tradingDay) const = 0;
    virtual bool isSameTradingDay(const QDateTime &a, const QDateTime &b) = 0;
    virtual int getSegmentCount() const = 0;
};

} // namespace QuoteDisplay
