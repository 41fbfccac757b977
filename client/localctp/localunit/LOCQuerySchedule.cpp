/*
 * Hands out the right to send one query at a time and follows that query to its end, with all
 * state under one mutex. tryTake or awaitTurn sets sending; the taker must then call sent, which
 * turns the turn into a flight, or refused, which gives it back. A flight ends by answered, by the
 * timeout or by clear, and endFlightLocked leaves the result for awaitAnswer. The stamp lastUs and
 * the spacing decide when the next turn is free. Methods ending in Locked expect the mutex to be
 * held.
 */
#include "localctp/localunit/LOCQuerySchedule.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 kSpacingMarginUs = 1000;
// A waiting thread looks at its stop request at least this often.
constexpr std::chrono::milliseconds kStopSlice(50);

bool matches(int wanted, int actual)
{
    return wanted == 0 || actual == 0 || wanted == actual;
}

} // namespace

qint64 LOCQuerySchedule::nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 LOCQuerySchedule::spacingDueUs(qint64 lastUs, int intervalMs)
{
    // The widening to qint64 comes before the multiplication, so a large spacing cannot overflow
    // int. Stamped at 5000000 with 1000 ms, the next request is due at 6001000.
    return intervalMs <= 0 || lastUs < 0 ? lastUs : lastUs + qint64(intervalMs) * 1000 + kSpacingMarginUs;
}

LOCQuerySchedule::LOCQuerySchedule(int kindSpacingMs)
    : kindSpacingMs(kindSpacingMs)
{
}

void LOCQuerySchedule::setKindSpacingMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    kindSpacingMs = ms;
}

void LOCQuerySchedule::setAssumedFrontSpacingMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    assumedFrontSpacingMs = ms;
}

void LOCQuerySchedule::setFrontSpacingMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Negative values all become -1, so two ways of stating nothing compare equal; stating the
    // same spacing again keeps widenedMs.
    const int stated = std::max(ms, -1);
    // A new statement of the front's replaces what refusals taught.
    if (stated != frontSpacingMs)
        widenedMs = 0;
    frontSpacingMs = stated;
}

void LOCQuerySchedule::setAnswerTimeoutMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    timeoutMs = ms;
}

int LOCQuerySchedule::spacingMs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return spacingLocked();
}

int LOCQuerySchedule::answerTimeoutMs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return timeoutMs;
}

int LOCQuerySchedule::spacingLocked() const
{
    // A stated 0 counts as a statement and wins over the other two. With nothing stated, a kind of
    // 0 and an assumed 1000 give 1000; after one refusal as too soon widenedMs makes it 2000.
    const int base = frontSpacingMs >= 0 ? frontSpacingMs : std::max(kindSpacingMs, assumedFrontSpacingMs);
    return std::max(base, widenedMs);
}

bool LOCQuerySchedule::turnFreeLocked(qint64 nowUs) const
{
    return !sending && !flying && (lastUs < 0 || nowUs >= spacingDueUs(lastUs, spacingLocked()));
}

bool LOCQuerySchedule::tryTake(qint64 nowUs)
{
    std::lock_guard<std::mutex> lock(mutex);
    int type = 0;
    int id = 0;
    // A flight past its timeout is ended here first, so a lost query cannot hold the turn when
    // nobody calls expire.
    expireLocked(nowUs, type, id);
    if (!turnFreeLocked(nowUs))
        return false;
    sending = true;
    return true;
}

bool LOCQuerySchedule::awaitTurn(const std::function<bool()> &stopped)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Called with the mutex held, so stopped must not call back into the schedule.
        if (stopped())
            return false;
        const qint64 now = nowUs();
        int type = 0;
        int id = 0;
        expireLocked(now, type, id);
        if (turnFreeLocked(now)) {
            sending = true;
            return true;
        }
        // The spacing's end or the flight's timeout, whichever the turn
        // waits for, but never longer than a stop slice.
        qint64 dueUs = now + std::chrono::microseconds(kStopSlice).count();
        // While another sender holds the turn no end time is known, so the wait relies on the
        // notification or the slice.
        if (!sending && flying)
            dueUs = std::min(dueUs, flyingSinceUs + qint64(timeoutMs) * 1000);
        else if (!sending)
            dueUs = std::min(dueUs, spacingDueUs(lastUs, spacingLocked()));
        changed.wait_for(lock, std::chrono::microseconds(std::max<qint64>(dueUs - now, 0)));
    }
}

void LOCQuerySchedule::sent(int requestType, int requestId, qint64 nowUs)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        sending = false;
        flying = true;
        flyingType = requestType;
        flyingId = requestId;
        flyingSinceUs = nowUs;
        lastUs = nowUs;
        // The flight fields are filled in before this, as endFlightLocked copies them. Answers
        // that match nothing are dropped by the clear below.
        for (const EarlyAnswer &answer : early) {
            if (matches(answer.type, requestType) && matches(answer.id, requestId)) {
                endFlightLocked(answer.error ? AnsweredWithError : Answered);
                break;
            }
        }
        early.clear();
    }
    changed.notify_all();
}

void LOCQuerySchedule::refused(int apiCode, qint64 nowUs)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        sending = false;
        early.clear();
        lastUs = nowUs;
        // Too soon by the front's count: it takes fewer than we thought.
        // Its own word is off by a clock's difference at most; without one,
        // double until it stops refusing.
        if (apiCode == -3) {
            // With nothing stated, 1000 grows to 2000, 4000 and on to 30000; a front that stated
            // 1000 stays at 2000. The max with 1 lets a spacing of 0 grow as well.
            const int cap = frontSpacingMs > 0 ? std::min(2 * frontSpacingMs, kMaxSpacingMs) : kMaxSpacingMs;
            widenedMs = std::min(std::max(spacingLocked(), 1) * 2, cap);
        }
    }
    changed.notify_all();
}

void LOCQuerySchedule::loginAnswered(qint64 nowUs)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastUs = std::max(lastUs, nowUs);
    }
    changed.notify_all();
}

bool LOCQuerySchedule::answered(int requestType, int requestId, bool error)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!flying && sending) {
            // The id is not known until sent, so this returns true for any answer; sent does the
            // matching.
            early.push_back({requestType, requestId, error});
            return true;
        }
        if (!flying || !matches(requestType, flyingType) || !matches(requestId, flyingId))
            return false;
        endFlightLocked(error ? AnsweredWithError : Answered);
    }
    changed.notify_all();
    return true;
}

bool LOCQuerySchedule::expireLocked(qint64 nowUs, int &requestType, int &requestId)
{
    if (!flying || nowUs - flyingSinceUs < qint64(timeoutMs) * 1000)
        return false;
    requestType = flyingType;
    requestId = flyingId;
    endFlightLocked(Lost);
    return true;
}

void LOCQuerySchedule::endFlightLocked(Answer how)
{
    // Type and id outlive the flight so that awaitAnswer can recognise a finished query; only the
    // latest end is kept.
    flying = false;
    endedType = flyingType;
    endedId = flyingId;
    endedAs = how;
}

bool LOCQuerySchedule::expire(qint64 nowUs, int &requestType, int &requestId)
{
    bool expired = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        expired = expireLocked(nowUs, requestType, requestId);
    }
    if (expired)
        changed.notify_all();
    return expired;
}

LOCQuerySchedule::Answer LOCQuerySchedule::awaitAnswer(int requestType, int requestId,
                                                      const std::function<bool()> &stopped)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        const bool mine = flying && matches(requestType, flyingType) && matches(requestId, flyingId);
        if (!mine) {
            // Ended before or while this waited: by its answer, or given up
            // (by whoever looked first); forgotten by a reset otherwise.
            if (endedId == requestId && endedType == requestType)
                return endedAs;
            return Lost;
        }
        // Asked after the check above, so an answer already here wins over a stop.
        if (stopped())
            return Stopped;
        const qint64 now = nowUs();
        int type = 0;
        int id = 0;
        if (expireLocked(now, type, id))
            return Lost;
        const qint64 dueUs = std::min(flyingSinceUs + qint64(timeoutMs) * 1000,
                                      now + std::chrono::microseconds(kStopSlice).count());
        changed.wait_for(lock, std::chrono::microseconds(std::max<qint64>(dueUs - now, 0)));
    }
}

qint64 LOCQuerySchedule::nextEventUs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (flying)
        return flyingSinceUs + qint64(timeoutMs) * 1000;
    // During sending the next time depends on sent or refused. The time returned below may already
    // be past.
    if (sending || lastUs < 0)
        return -1;
    return spacingDueUs(lastUs, spacingLocked());
}

bool LOCQuerySchedule::inFlight() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return flying;
}

void LOCQuerySchedule::clear()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        sending = false;
        early.clear();
        // Ended as Lost, so a thread in awaitAnswer returns. The spacings, widenedMs included,
        // stay as they are.
        if (flying)
            endFlightLocked(Lost);
        lastUs = -1;
    }
    changed.notify_all();
}
