/*
 * Answers questions about instrument ids and exchanges, and about the machine the client runs on:
 * its public address, MAC address and CPU load. The instrument answers rest on
 * InstrumentDirectory, on a small name table and on the text of the id itself. What must survive
 * between calls sits in function-local statics, each with its own mutex, so no lock here guards
 * another's data. The two address getters share one pattern: look in the cache under the lock, do
 * the slow work without it, then store only a result other than the "none" constant.
 */
#include "util/StringUtil.h"

#include "platform/FileVersion.h"
#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"
#include "util/EventWait.h"
#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/InstrumentDirectory.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include <easylogging++.h>

#include <algorithm>
#include <memory>

const char *const StringUtil::kNoPublicIP = "0.0.0.0";
const char *const StringUtil::kNoMacAddress = "00:00:00:00:00:00:00";

namespace {
// An upper bound, not an exact length: six colon-separated bytes take 17 characters, so such an
// address passes whole through right() in selectMacAddress.
const int kMacAddressLength = 20;
const char *const kIpLookupPath = "/futures-trade/api/getip";
const char *const kDefaultIpLookupHost = "127.0.0.1";
const int kDefaultIpLookupPort = 10086;
const int kDefaultIpLookupTimeoutMs = 5000;

struct ExchangeName
{
    const char *idPart;
    const char *name;
};

// Tested in this order; the first contained id part wins.
const ExchangeName kExchangeNames[] = {
    {"CFFEX", "中金所"}, {"CZCE", "郑商所"}, {"DCE", "大商所"},
    {"GFEX", "广期所"},  {"INE", "能源所"},  {"SHFE", "上期所"},
};

// The mutex guards all the fields. A cached address equal to kNoPublicIP means none has been found
// yet, and an empty configFile stands for DefaultConfig.ini in the data directory.
struct PublicIPState
{
    QMutex mutex;
    QString cachedPublicIP = StringUtil::kNoPublicIP;
    QString configFile;
    int timeoutMs = kDefaultIpLookupTimeoutMs;
};

PublicIPState &publicIPState()
{
    static PublicIPState state;
    return state;
}

struct MacAddressState
{
    QMutex mutex;
    QString cachedMacAddress = StringUtil::kNoMacAddress;
};

MacAddressState &macAddressState()
{
    static MacAddressState state;
    return state;
}

// An idle time of 0 in lastSystemTimes marks that there is no baseline yet; an empty source
// selects CpuTimes::readProcessTimes.
struct CpuUsageState
{
    QMutex mutex;
    CpuTimes::Sample lastSystemTimes;
    std::function<bool(CpuTimes::Sample &)> source;
};

CpuUsageState &cpuUsageState()
{
    static CpuUsageState state;
    return state;
}

// Ids whose prefix error was already logged: the quote path asks about the
// same ids many times a second.
struct UnknownPrefixLog
{
    QMutex mutex;
    QSet<QString> loggedIds;
};

UnknownPrefixLog &unknownPrefixLog()
{
    static UnknownPrefixLog log;
    return log;
}

// The service answers a line holding the address; anything longer is not it.
constexpr qint64 kMaxPublicIPAnswerBytes = 4096;

// Returns the first dotted group of four numbers in the answer, so text around the address does no
// harm. Any status but 200, or a body without such a group, gives kNoPublicIP, which the caller
// takes as "not found" and does not cache.
QString lookupPublicIP(const QUrl &url, int timeoutMs)
{
    Tulvane::Http::HttpClient client;
    client.setTimeoutMs(timeoutMs);
    client.setMaxBodyBytes(kMaxPublicIPAnswerBytes);
    Tulvane::Http::HttpRequest request;
    request.method = QStringLiteral("GET");
    request.url = url;
    const std::unique_ptr<Tulvane::Http::HttpResponse> response(client.send(&request));
    if (response->status != 200)
        return StringUtil::kNoPublicIP;

    static const QRegularExpression address("([0-9]{1,3}\\.){3}[0-9]{1,3}");
    const QRegularExpressionMatch match
        = address.match(QString::fromLatin1(response->body()->data));
    return match.hasMatch() ? match.captured(0) : QString(StringUtil::kNoPublicIP);
}
} // namespace

// Needs both an '&' and a known prefix, in any case: "sp c2401&c2405" is a combination, "c2401" is
// quietly not one, and "c2401&c2405" is not one either but is logged the first time.
bool StringUtil::isCombinationInstrumentID(const QString &instrumentID)
{
    const QString id = instrumentID.toUpper();
    if (id.isEmpty() || !id.contains('&'))
        return false;
    if (id.startsWith("SP") || id.startsWith("IPS"))
        return true;

    UnknownPrefixLog &log = unknownPrefixLog();
    QMutexLocker lock(&log.mutex);
    if (!log.loggedIds.contains(id)) {
        log.loggedIds.insert(id);
        LOG(ERROR) << QString("合约的首字母无法判断:%1").arg(id);
    }
    return false;
}

// An id the directory does not know comes back as an entry with an empty instrumentID and counts
// as no option.
bool StringUtil::isOptionInstrumentID(const QString &instrumentID)
{
    const InstrumentDirectory::Entry entry = InstrumentDirectory::lookup(instrumentID);
    return !entry.instrumentID.isEmpty() && entry.category == InstrumentDirectory::CategoryOption;
}

// Matches by containment and case, so an id with extra text around "SHFE" still finds its name
// while "shfe" finds none and gives an empty string.
QString StringUtil::getExchangeName(const QString &exchangeID)
{
    for (const ExchangeName &exchange : kExchangeNames) {
        if (exchangeID.contains(QLatin1String(exchange.idPart)))
            return QCoreApplication::translate("StringUtil", exchange.name);
    }
    return QString();
}

QString StringUtil::getUnderlyingProductIDFromInstrumentID(const QString &instrumentID)
{
    const InstrumentDirectory::Entry entry = InstrumentDirectory::lookup(instrumentID);
    if (!entry.instrumentID.isEmpty())
        return entry.productID;
    LOG(ERROR) << QString("未能获取到%1的productID").arg(instrumentID);
    return QString();
}

void StringUtil::waitWithEvents(int ms)
{
    EventWait::waitWithEvents(ms);
}

QString StringUtil::getFileVersion(const QString &path)
{
    return FileVersion::read(path);
}

QString StringUtil::getPublicIP()
{
    PublicIPState &state = publicIPState();
    QString configFile;
    int timeoutMs = kDefaultIpLookupTimeoutMs;
    {
        // The settings are copied out here so that the lookup below can run unlocked while
        // setPublicIPLookupSource changes them.
        QMutexLocker lock(&state.mutex);
        if (!state.cachedPublicIP.isEmpty() && state.cachedPublicIP != kNoPublicIP)
            return state.cachedPublicIP;
        configFile = state.configFile;
        timeoutMs = state.timeoutMs;
    }
    if (configFile.isEmpty())
        configFile = DataDirectory::filePath("DefaultConfig.ini");

    QSettings settings(DataFolderFile::pathToOpen(configFile), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString host = settings.value("Service/IpLookupHost", kDefaultIpLookupHost).toString().trimmed();
    bool portOk = false;
    // A value that is no number leaves portOk false; together with the range test below only 1 to
    // 65535 gets through.
    const int port = settings.value("Service/IpLookupPort", kDefaultIpLookupPort).toInt(&portOk);

    // The host comes from a file the user can edit: only a plain host name or
    // an address may reach the request, never a path or credentials.
    static const QRegularExpression hostName("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$");
    // The second test admits IPv6 addresses such as "::1", whose colons the pattern refuses.
    const bool hostOk = hostName.match(host).hasMatch() || !QHostAddress(host).isNull();
    QUrl url;
    url.setScheme("http");
    url.setHost(host, QUrl::StrictMode);
    url.setPath(kIpLookupPath);
    if (!portOk || port <= 0 || port > 65535 || !hostOk || !url.isValid()) {
        LOG(ERROR) << QString("IP查询服务地址配置无效:%1:%2")
                          .arg(host, settings.value("Service/IpLookupPort").toString());
        return kNoPublicIP;
    }
    url.setPort(port);

    // The lock is not held here: the wait runs the thread's event loop, and a
    // lost race only repeats the lookup.
    const QString ip = lookupPublicIP(url, timeoutMs);
    // A failed lookup is not stored, so the next call tries again; a found address stays for the
    // life of the process.
    if (ip != kNoPublicIP) {
        QMutexLocker lock(&state.mutex);
        state.cachedPublicIP = ip;
    }
    return ip;
}

// Affects only lookups still to come: an address already cached is kept and returned without
// reading the new file.
void StringUtil::setPublicIPLookupSource(const QString &configFile, int timeoutMs)
{
    PublicIPState &state = publicIPState();
    QMutexLocker lock(&state.mutex);
    state.configFile = configFile;
    state.timeoutMs = timeoutMs;
}

QString StringUtil::getMacAddress()
{
    MacAddressState &state = macAddressState();
    {
        QMutexLocker lock(&state.mutex);
        if (!state.cachedMacAddress.isEmpty() && state.cachedMacAddress != kNoMacAddress)
            return state.cachedMacAddress;
    }

    QList<NetworkInterfaceInfo> interfaces;
    for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces())
        interfaces.append({networkInterface.humanReadableName(), networkInterface.flags(),
                           networkInterface.hardwareAddress()});
    const QString address = selectMacAddress(interfaces);
    if (address == kNoMacAddress)
        return address;

    QMutexLocker lock(&state.mutex);
    state.cachedMacAddress = address;
    return address;
}

// The first usable interface in list order wins, even if its hardware address is empty;
// getMacAddress treats an empty cached address as missing and searches again.
QString StringUtil::selectMacAddress(const QList<NetworkInterfaceInfo> &interfaces)
{
    for (const NetworkInterfaceInfo &info : interfaces) {
        const bool usable = info.flags.testFlag(QNetworkInterface::IsUp)
                            && info.flags.testFlag(QNetworkInterface::IsRunning)
                            && !info.flags.testFlag(QNetworkInterface::IsLoopBack)
                            && !info.humanReadableName.contains("VMware");
        if (usable)
            return info.hardwareAddress.right(kMacAddressLength).toUpper();
    }
    return kNoMacAddress;
}

// Gives the busy share, in percent, of the time between the previous successful reading and this
// one, so the first call only sets the baseline and returns 0.
double StringUtil::getCpuUsage()
{
    CpuUsageState &state = cpuUsageState();
    QMutexLocker lock(&state.mutex);
    // The source runs with the mutex held, so it must not call getCpuUsage or
    // setSystemTimesSource, which would deadlock.
    const std::function<bool(CpuTimes::Sample &)> read =
        state.source ? state.source : std::function<bool(CpuTimes::Sample &)>(&CpuTimes::readProcessTimes);

    CpuTimes::Sample now;
    if (state.lastSystemTimes.idle == 0) {
        if (read(now))
            state.lastSystemTimes = now;
        return 0;
    }
    // The old baseline stays after a failed read; the next good one then covers the longer span.
    if (!read(now))
        return 0;

    const CpuTimes::Sample before = state.lastSystemTimes;
    state.lastSystemTimes = now;
    // Idle time is taken as part of kernel plus user. If kernel goes from 100 to 160, user from 50
    // to 90 and idle from 60 to 110, total is 100, idle 50 and the result 50 percent.
    const double total = double(qint64(now.kernel + now.user - before.kernel - before.user));
    if (total <= 0)
        return 0;
    const double idle = double(qint64(now.idle - before.idle));
    return std::clamp((total - idle) / total * 100.0, 0.0, 100.0);
}

void StringUtil::setSystemTimesSource(std::function<bool(CpuTimes::Sample &)> source)
{
    CpuUsageState &state = cpuUsageState();
    QMutexLocker lock(&state.mutex);
    state.source = std::move(source);
    // Dropping the baseline keeps readings of two sources from being subtracted from each other;
    // the next getCpuUsage starts afresh.
    state.lastSystemTimes = CpuTimes::Sample();
}
