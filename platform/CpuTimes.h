#pragma once

#include <QByteArray>
#include <QtGlobal>

// Stand-in for the Windows processor times: idle, kernel and user times in
// 100-ns units, summed over all processors. As on Windows, the kernel time
// includes the idle time. Machine-wide, or the program's own share of the
// processors' time.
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
    // This process's times as a sample of the processors' time since boot:
    // user = the processor time the process used (its system time
    // included), idle = all processors' time since boot less that, kernel =
    // idle. The busy share of two samples is then the process's own.
    static bool readProcessTimes(Sample &sample);
    // Parses the aggregate "cpu" line of /proc/stat text, whose counts are in
    // clock ticks of ticksPerSecond: idle = idle + iowait, user = user + nice,
    // kernel = system + irq + softirq + idle + iowait.
    static bool parseProcStat(const QByteArray &text, long ticksPerSecond, Sample &sample);
};
