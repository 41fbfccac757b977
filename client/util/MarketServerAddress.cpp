/*
 * Reads market server entries from an INI file, lets a picker choose the domestic one and keeps
 * the result in globals for the run. Each entry is read field by field and then checked as a
 * whole; an invalid domestic entry is left out of the offer, while an invalid overseas one gives
 * way to the built-in default. The start-up choice reads the domestic list first, then the last
 * chosen IP, and writes that IP back only after a valid choice. The overseas server is read last
 * and does not depend on the picker.
 */
#include "util/MarketServerAddress.h"

#include "util/DataFolderFile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <easylogging++.h>

#include <memory>

namespace {

// The built-in servers' addresses; a DefaultConfig.ini entry overrides them.
const char defaultInnerIP[] = "127.0.0.1";
const char defaultOuterIP[] = "127.0.0.1";
const int defaultPort = 32235;
const int defaultInnerHttpPort = 9002;
const int defaultOuterHttpPort = 9033;
const char defaultUrl[] = "/vktquote2/";
// The highest entry number tried; an Inner4 entry in the file would not be read.
const int innerServerCount = 3;

// The field name is appended directly, giving "MarketAdress/Outer1IP". The spelling is part of the
// key, so changing it would leave existing entries unread.
const char outerPrefix[] = "MarketAdress/Outer1";
const char lastInnerIPKey[] = "MarketAdress/LastInnerIP";

enum class Report { Problems, Nothing };

// The start-up choice reads the domestic list first, so only that read reports
// a missing or broken file: one log line per problem, not one per read.
std::unique_ptr<QSettings> openConfig(const QString &configPath, Report report)
{
    if (report == Report::Problems && !QFileInfo(configPath).isReadable())
        LOG(ERROR) << QStringLiteral("行情站点配置文件不存在或无法读取：%1").arg(configPath);
    auto settings = std::make_unique<QSettings>(DataFolderFile::pathToOpen(configPath), QSettings::IniFormat);
    // The codec has to be set before the first value is read, or non-ASCII names would be decoded
    // wrongly.
    settings->setIniCodec("UTF-8");
    if (report == Report::Problems && settings->status() == QSettings::FormatError)
        LOG(ERROR) << QStringLiteral("行情站点配置文件格式错误：%1").arg(configPath);
    return settings;
}

// QSettings reads an unquoted INI value containing commas as a list.
QString readString(const QSettings &settings, const QString &key)
{
    // A value written as /a,b arrives as the list "/a", "b" and is joined back to "/a,b".
    const QVariant value = settings.value(key);
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(',')).trimmed();
    return value.toString().trimmed();
}

// Does no range check: "90x" gives 0 and "70000" gives 70000, and isValid() rejects both.
int readPort(const QSettings &settings, const QString &key)
{
    bool ok = false;
    const int port = readString(settings, key).toInt(&ok);
    return ok ? port : 0;
}

bool isPort(int port)
{
    return port > 0 && port <= 65535;
}

} // namespace

// The name is not checked, since it is only shown and never needed to connect.
bool MarketServerAddress::isValid() const
{
    return !IP.trimmed().isEmpty() && isPort(Port) && isPort(HttpPort) && !Url.trimmed().isEmpty();
}

MarketServerAddress defaultInnerMarketServer()
{
    return {QStringLiteral("行情站点1"), QString::fromLatin1(defaultInnerIP), defaultPort,
            defaultInnerHttpPort, QString::fromLatin1(defaultUrl)};
}

MarketServerAddress defaultOuterMarketServer()
{
    return {QStringLiteral("外盘站点1"), QString::fromLatin1(defaultOuterIP), defaultPort,
            defaultOuterHttpPort, QString::fromLatin1(defaultUrl)};
}

MarketServerAddress readMarketServer(QSettings &settings, const QString &prefix,
                                     const QString &defaultName)
{
    MarketServerAddress server;
    // The default stands in only for a missing key; a name that is present but blank stays blank.
    server.Name = settings.contains(prefix + QLatin1String("Name"))
                          ? readString(settings, prefix + QLatin1String("Name"))
                          : defaultName;
    server.IP = readString(settings, prefix + QLatin1String("IP"));
    server.Port = readPort(settings, prefix + QLatin1String("Port"));
    server.HttpPort = readPort(settings, prefix + QLatin1String("HttpPort"));
    server.Url = readString(settings, prefix + QLatin1String("Url"));
    return server;
}

QList<MarketServerAddress> readInnerMarketServers(const QString &configPath)
{
    const auto settings = openConfig(configPath, Report::Problems);
    QList<MarketServerAddress> servers;
    // A skipped entry does not renumber the others: with Inner2 invalid, the list holds servers 1
    // and 3, and 3 keeps its own default name.
    for (int number = 1; number <= innerServerCount; ++number) {
        const MarketServerAddress server =
                readMarketServer(*settings, QStringLiteral("MarketAdress/Inner%1").arg(number),
                                 QStringLiteral("行情站点%1").arg(number));
        if (server.isValid())
            servers.append(server);
    }
    return servers;
}

MarketServerAddress readOuterMarketServer(const QString &configPath, bool *configured)
{
    const auto settings = openConfig(configPath, Report::Nothing);
    const MarketServerAddress server = readMarketServer(
            *settings, QString::fromLatin1(outerPrefix), QStringLiteral("外盘站点1"));
    const bool valid = server.isValid();
    if (configured)
        *configured = valid;
    return valid ? server : defaultOuterMarketServer();
}

QString readLastInnerIP(const QString &configPath)
{
    // The temporary settings object lives until the full expression ends, so the reference passed
    // on stays valid during the read.
    return readString(*openConfig(configPath, Report::Nothing), QString::fromLatin1(lastInnerIPKey));
}

bool writeLastInnerIP(const QString &configPath, const QString &ip)
{
    QString why;
    if (!DataFolderFile::openable(configPath, &why)) {
        LOG(ERROR) << QStringLiteral("行情站点配置文件%1%2，未保存行情站点选择").arg(configPath, why);
        return false;
    }
    QSettings settings(configPath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    // QSettings would rewrite a file it could not parse from what it did parse,
    // dropping the rest of the user's configuration.
    if (settings.status() != QSettings::NoError) {
        LOG(ERROR) << QStringLiteral("行情站点配置文件格式错误，未保存行情站点选择：%1").arg(configPath);
        return false;
    }
    settings.setValue(QString::fromLatin1(lastInnerIPKey), ip);
    // Writes the change out now, so that the status below covers the write; left to the
    // destructor, a failure would go unnoticed.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        LOG(ERROR) << QStringLiteral("保存行情站点选择失败：%1").arg(configPath);
        return false;
    }
    return true;
}

// These globals are set by function calls before main, so static initialisers in other source
// files must not rely on them.
MarketServerAddress currentInnerMarketServer = defaultInnerMarketServer();
MarketServerAddress currentOuterMarketServer = defaultOuterMarketServer();
bool outerMarketConfigured = true;

void chooseMarketServers(const QString &configPath, const MarketServerPicker &pick)
{
    // Stays in force when no entry is valid or the picker is cancelled; the first configured
    // server is not taken instead.
    MarketServerAddress choice = defaultInnerMarketServer();
    const QList<MarketServerAddress> servers = readInnerMarketServers(configPath);
    MarketServerAddress selected;
    // The validity check also catches a picker that returns true without filling in selected,
    // whose ports are then still 0.
    if (!servers.isEmpty() && pick(servers, readLastInnerIP(configPath), &selected)
        && selected.isValid()) {
        choice = selected;
        // The result is ignored on purpose of the flow here: a failed save is already logged, and
        // the choice still holds for this run.
        writeLastInnerIP(configPath, choice.IP);
    }
    currentInnerMarketServer = choice;
    LOG(INFO) << QStringLiteral("行情站点：%1 %2:%3").arg(choice.Name, choice.IP, QString::number(choice.Port));

    bool configured = false;
    currentOuterMarketServer = readOuterMarketServer(configPath, &configured);
    outerMarketConfigured = configured;
}
