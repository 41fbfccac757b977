#include "util/CustomNoUtil.h"

#include <easylogging++.h>

namespace {

// Bits of the number that the next-number rule keeps from the packed value:
// the marker flag and the order kind.
constexpr quint32 kindAndMarkerMask = 0xF;

quint32 packed(int value, int width, int shift)
{
    return (quint32(value) & ((1u << width) - 1)) << shift;
}

} // namespace

int CustomNoUtil::getCustomNo(CustomNoOrderType type, int hour, int minute, int second,
                              signed char dayOfWeek, signed char sequence, bool flag)
{
    return processWide().nextCustomNo(type, hour, minute, second, dayOfWeek, sequence, flag);
}

int CustomNoUtil::getCurrentCustomNo(signed char sequence, bool flag)
{
    return processWide().nextCurrentCustomNo(sequence, flag);
}

int CustomNoUtil::orderTypeOf(int customNo)
{
    return (customNo >> 1) & 7;
}

CustomNoUtil::CustomNoUtil(Clock clock)
    : m_clock(std::move(clock))
{
}

int CustomNoUtil::getCustomNoWithTwin(CustomNoOrderType type, int hour, int minute, int second,
                                      signed char dayOfWeek, signed char sequence)
{
    return processWide().nextCustomNoWithTwin(type, hour, minute, second, dayOfWeek, sequence);
}

int CustomNoUtil::nextCustomNo(CustomNoOrderType type, int hour, int minute, int second,
                               signed char dayOfWeek, signed char sequence, bool flag)
{
    const quint32 value = (flag ? 1u : 0u) | packed(type, 3, 1) | packed(sequence, 7, 4)
                          | packed(second, 6, 11) | packed(minute, 6, 17) | packed(hour, 5, 23)
                          | packed(dayOfWeek, 3, 28);
    return next(value, false);
}

int CustomNoUtil::nextCustomNoWithTwin(CustomNoOrderType type, int hour, int minute, int second,
                                       signed char dayOfWeek, signed char sequence)
{
    const quint32 value = packed(type, 3, 1) | packed(sequence, 7, 4) | packed(second, 6, 11)
                          | packed(minute, 6, 17) | packed(hour, 5, 23) | packed(dayOfWeek, 3, 28);
    return next(value, true);
}

int CustomNoUtil::next(quint32 value, bool twin)
{
    LOG(INFO) << QStringLiteral("当前使用的customNO为%1").arg(value);

    // When the packed value does not lie above the last number, "last + 1"
    // would carry into the kind bits and close-and-reverse would misread its
    // own orders. The next number above the last that keeps the packed kind and
    // marker is used instead. A twin taken becomes the last number, so no
    // later number is it.
    int last = m_last.load();
    quint32 next = 0;
    do {
        const quint32 lastBits = quint32(last);
        next = value > lastBits ? value
                                : (((lastBits >> 4) + 1) << 4) | (value & kindAndMarkerMask);
    } while (!m_last.compare_exchange_weak(last, int(twin ? (next | 1u) : next)));
    return int(next);
}

int CustomNoUtil::nextCurrentCustomNo(signed char sequence, bool flag)
{
    const QDateTime now = m_clock();
    const QTime time = now.time();
    return nextCustomNo(CustomNoNormal, time.hour(), time.minute(), time.second(),
                        static_cast<signed char>(now.date().dayOfWeek()), sequence, flag);
}

CustomNoUtil &CustomNoUtil::processWide()
{
    static CustomNoUtil instance;
    return instance;
}
