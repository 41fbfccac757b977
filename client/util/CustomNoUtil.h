#pragma once

#include <QDateTime>

#include <atomic>
#include <functional>

// The kind of order, bits 1-3 of an order reference.
enum CustomNoOrderType {
    CustomNoNormal = 0,
    // A closing order of a close-and-reverse operation.
    CustomNoBackhandClose = 1,
    // The reverse (opening) order of a close-and-reverse operation.
    CustomNoBackhandOpen = 2,
};

// Order reference numbers ("custom numbers") the client gives its own orders.
//
// Layout of a number (bit 0 lowest): bit 0 marker flag, bits 1-3 order kind,
// bits 4-10 low 7 bits of the caller's sequence, bits 11-16 second, 17-22
// minute, 23-27 hour, 28-30 day of the week (1 Monday .. 7 Sunday), bit 31 zero.
// Numbers handed out are strictly increasing within one run; the kind always
// reads back as (number >> 1) & 7.
//
// Thread-safe: called from the GUI thread, the conditional-order engines, the
// roll-over manager and the strategy threads. The last number is the only
// shared state and changes in one compare-exchange step.
class CustomNoUtil
{
public:
    using Clock = std::function<QDateTime()>;

    // The next order reference for the given fields (process-wide numbering).
    static int getCustomNo(CustomNoOrderType type, int hour, int minute, int second,
                           signed char dayOfWeek, signed char sequence, bool flag);
    // getCustomNo for an ordinary order at the current local time.
    static int getCurrentCustomNo(signed char sequence, bool flag);
    // getCustomNo with the marker flag clear, its twin kept: the same
    // number with the marker set (twinOf), which no later number is, for a
    // second order sent for the same request.
    static int getCustomNoWithTwin(CustomNoOrderType type, int hour, int minute, int second,
                                   signed char dayOfWeek, signed char sequence);
    // The twin of a number whose marker flag is clear.
    static int twinOf(int customNo) { return customNo | 1; }

    // The kind packed into an order reference.
    static int orderTypeOf(int customNo);

    // A numbering of its own, starting from 0, reading time from clock.
    explicit CustomNoUtil(Clock clock = &QDateTime::currentDateTime);

    int nextCustomNo(CustomNoOrderType type, int hour, int minute, int second,
                     signed char dayOfWeek, signed char sequence, bool flag);
    int nextCurrentCustomNo(signed char sequence, bool flag);
    int nextCustomNoWithTwin(CustomNoOrderType type, int hour, int minute, int second,
                             signed char dayOfWeek, signed char sequence);

private:
    static CustomNoUtil &processWide();
    // The next number for the packed value; with twin, its twin is taken too.
    int next(quint32 value, bool twin);

    const Clock m_clock;
    std::atomic<int> m_last{0};
};
