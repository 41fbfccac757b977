#pragma once

#include <QByteArray>
#include <QtGlobal>

// Stand-in for the Windows processor times: the machine-wide idle, kernel and
// user times since boot, summed over all processors, in 100-ns units. As on
// Windows, the kernel time includes the idle time.
class CpuTimes
{
public:
    struct Sample
    {
        quint64 idle = 0;
        quint64 kernel = 0;
        quint64 user = 0;
    };

    // Reads /proc/stat; false when it cannot be read or parsed.
    static bool readSystemTimes(Sample &sample);
    // Parses the aggregate "cpu" line of /proc/stat text, whose counts are in
    // clock ticks of ticksPerSecond: idle = idle + iowait, user = user + nice,
    // kernel = system + irq + softirq + idle + iowait.
    static bool parseProcStat(const QByteArray &text, long ticksPerSecond, Sample &sample);
};
