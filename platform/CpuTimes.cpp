/*
 * Turns Linux processor times into idle, kernel and user counts in 100-ns units, from /proc/stat
 * or from the process clock set against monotonic time multiplied by the online processors. The
 * sample is written only after the checks have passed.
 */
#include "platform/CpuTimes.h"

#include <QFile>
#include <QList>

#include <algorithm>

#include <time.h>
#include <unistd.h>

namespace {
// Field order of the "cpu" line after its label.
enum ProcStatField { User, Nice, System, Idle, IoWait, Irq, SoftIrq, FieldCount };
} // namespace

bool CpuTimes::readSystemTimes(Sample &sample)
{
    QFile file("/proc/stat");
    // /proc files report size 0, so read line by line instead of by size.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    return parseProcStat(file.readLine(4096), sysconf(_SC_CLK_TCK), sample);
}

bool CpuTimes::readProcessTimes(Sample &sample)
{
    timespec used{};
    timespec wall{};
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0 || clock_gettime(CLOCK_MONOTONIC, &wall) != 0 ||
        processors <= 0)
        return false;
    const auto units = [](const timespec &t) { return quint64(t.tv_sec) * 10000000ULL + quint64(t.tv_nsec) / 100; };
    const quint64 busy = units(used);
    const quint64 all = units(wall) * quint64(processors);
    sample.user = busy;
    // The minimum keeps the unsigned difference from wrapping. With 2 s used, 100 s elapsed and 4
    // processors, user is 20000000 and idle 3980000000; kernel plus user then gives the whole 400
    // s.
    sample.idle = all - std::min(all, busy);
    sample.kernel = sample.idle;
    return true;
}

bool CpuTimes::parseProcStat(const QByteArray &text, long ticksPerSecond, Sample &sample)
{
    if (ticksPerSecond <= 0)
        return false;
    const int lineEnd = text.indexOf('\n');
    // The label is followed by two spaces in /proc/stat; simplified() folds them, so that split()
    // yields no empty field.
    const QList<QByteArray> fields = text.left(lineEnd < 0 ? text.size() : lineEnd).simplified().split(' ');
    if (fields.size() < FieldCount + 1 || fields.first() != "cpu")
        return false;

    quint64 ticks[FieldCount];
    for (int i = 0; i < FieldCount; ++i) {
        bool ok = false;
        ticks[i] = fields.at(i + 1).toULongLong(&ok);
        if (!ok)
            return false;
    }

    // At 100 ticks a second, one tick is 100000 units.
    const quint64 unitsPerTick = 10000000ULL / quint64(ticksPerSecond);
    const quint64 idle = ticks[Idle] + ticks[IoWait];
    sample.idle = idle * unitsPerTick;
    sample.user = (ticks[User] + ticks[Nice]) * unitsPerTick;
    sample.kernel = (ticks[System] + ticks[Irq] + ticks[SoftIrq] + idle) * unitsPerTick;
    return true;
}
