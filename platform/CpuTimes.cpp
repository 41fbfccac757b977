#include "platform/CpuTimes.h"

#include <QFile>
#include <QList>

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

bool CpuTimes::parseProcStat(const QByteArray &text, long ticksPerSecond, Sample &sample)
{
    if (ticksPerSecond <= 0)
        return false;
    const int lineEnd = text.indexOf('\n');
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

    const quint64 unitsPerTick = 10000000ULL / quint64(ticksPerSecond);
    const quint64 idle = ticks[Idle] + ticks[IoWait];
    sample.idle = idle * unitsPerTick;
    sample.user = (ticks[User] + ticks[Nice]) * unitsPerTick;
    sample.kernel = (ticks[System] + ticks[Irq] + ticks[SoftIrq] + idle) * unitsPerTick;
    return true;
}
