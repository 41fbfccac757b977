#pragma once

#include "platform/CpuTimes.h"

#include <QList>
#include <QNetworkInterface>
#include <QString>

#include <functional>

// Static helpers used across the client: instrument-id tests, exchange short
// names, an event-processing wait, the program's version, the public IP and
// MAC address, and the processor load. The standard message box is the
// shell's (MessageBoxUtil), so that this class needs no widgets.
//
// Threads: the instrument functions, getPublicIP and getMacAddress may be
// called from any thread but the GUI thread (getPublicIP blocks it for the
// lookup, running none of its events);
// waitWithEvents processes the calling thread's events; getCpuUsage belongs
// to the GUI thread. The caches are guarded by a mutex
// that is never held during a network wait.
class StringUtil
{
public:
    // One network interface as the MAC selection sees it.
    struct NetworkInterfaceInfo
    {
        QString humanReadableName;
        QNetworkInterface::InterfaceFlags flags;
        QString hardwareAddress;
    };

    static bool isCombinationInstrumentID(const QString &instrumentID);
    static bool isOptionInstrumentID(const QString &instrumentID);
    static QString getExchangeName(const QString &exchangeID);
    static QString getUnderlyingProductIDFromInstrumentID(const QString &instrumentID);

    // Returns after ms milliseconds of elapsed (monotonic) time, delivering the
    // calling thread's events meanwhile without polling (EventWait).
    static void waitWithEvents(int ms);

    // "a.b.c.d" from the file's version marker, or empty.
    static QString getFileVersion(const QString &path);

    // The public IPv4 address from the IP lookup service, or "0.0.0.0".
    static QString getPublicIP();
    // Where getPublicIP reads "Service/IpLookupHost" and "Service/IpLookupPort"
    // (default: DefaultConfig.ini in the application directory) and how long
    // it waits for the answer (default 5000 ms).
    static void setPublicIPLookupSource(const QString &configFile, int timeoutMs = 5000);

    // The hardware address of the first suitable interface, or
    // "00:00:00:00:00:00:00".
    static QString getMacAddress();
    // Picks the first interface that is up, running, not loop-back and not a
    // VMware adapter; returns its address upper-cased and cut to its last 20
    // characters, or "00:00:00:00:00:00:00" when none qualifies.
    static QString selectMacAddress(const QList<NetworkInterfaceInfo> &interfaces);

    // This program's busy share of all processors since the previous call,
    // 0-100 (the status bar shows the client's own load, not the machine's);
    // 0 on the first call and when no processor time passed.
    static double getCpuUsage();
    // Replaces the processor-time source (an empty function restores the
    // process's own times) and forgets the previous sample.
    static void setSystemTimesSource(std::function<bool(CpuTimes::Sample &)> source);

    static const char *const kNoPublicIP;
    static const char *const kNoMacAddress;
};
