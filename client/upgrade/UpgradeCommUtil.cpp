#include "upgrade/UpgradeCommUtil.h"

#include "util/HttpBody.h"
#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/JsonReader.h"
#include "util/PackageSignatureVerifier.h"
#include "util/ZipArchiveReader.h"

#include "platform/DurableFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QSettings>

#include <easylogging++.h>

#include <memory>

namespace {

using Tulvane::Http::HttpClient;
using Tulvane::Http::HttpRequest;
using Tulvane::Http::HttpResponse;

int g_timeoutMs = HttpClient::defaultTimeoutMs;

struct Answer
{
    int status = 0;
    QByteArray body;
};

// A refused or failed exchange is logged by the client, with its reason.
Answer httpGet(const QUrl &url, qint64 maxBodyBytes)
{
    HttpClient client;
    client.setTimeoutMs(g_timeoutMs);
    client.setMaxBodyBytes(maxBodyBytes);
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.url = url;
    std::unique_ptr<HttpResponse> response(client.send(&request));
    Answer answer;
    answer.status = response->status;
    if (response->body())
        answer.body = response->body()->data;
    return answer;
}

// The segment is configuration text: keep "/", "?" and the like from
// changing the path it is sent on.
QUrl serviceRequestUrl(const QUrl &serviceUrl, const QString &relativePath, const QString &segment)
{
    QString base = serviceUrl.toString(QUrl::FullyEncoded);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base + relativePath + QString::fromLatin1(QUrl::toPercentEncoding(segment)),
                QUrl::StrictMode);
}

// A JSON string, or a number written as text; anything else is empty.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        const qint64 whole = static_cast<qint64>(number);
        if (static_cast<double>(whole) == number)
            return QString::number(whole);
        return QString::number(number, 'g', 15);
    }
    return QString();
}

// An entry name as it may go to the log: the server chose it, so anything
// but printable ASCII is shown percent-encoded.
QString printableName(const QByteArray &rawName)
{
    return QString::fromLatin1(rawName.toPercentEncoding("/.:-_~ !()[]{}+,;=@$&'*"));
}

// The name of configFileNames() stored as exactly these bytes; empty for any
// other name.
QString allowedConfigFileName(const QByteArray &rawName)
{
    for (const QString &name : UpgradeCommUtil::configFileNames()) {
        if (rawName == name.toLatin1())
            return name;
    }
    return QString();
}

// Readable and writable by the owner only.
constexpr unsigned kConfigFileMode = 0600;

// Replaces one configuration file of the folder: written whole under a
// temporary name beside it and renamed over it, both through the folder's
// descriptor. A rename replaces the name itself, so nothing is ever written
// through a link or a second name of another file, and a read-only target is
// replaced like any other; a target that is not a regular file with one name
// was put there by something else and is left as it is.
bool writeEntry(DurableFiles &folder, const QString &name, const QByteArray &data)
{
    const QString target = folder.pathOf(name);
    DurableFiles::Entry existing;
    QString error;
    if (!folder.stat(name, &existing, &error)) {
        LOG(ERROR) << QStringLiteral("无法写入配置文件%1:%2").arg(target, error);
        return false;
    }
    if (existing.kind != DurableFiles::Kind::Missing
        && (existing.kind != DurableFiles::Kind::File || existing.links != 1)) {
        LOG(ERROR) << QStringLiteral("配置文件%1不是普通文件（链接、文件夹或有第二个名字），未更新").arg(target);
        return false;
    }
    const QString temporary = QStringLiteral(".%1.%2.new")
                                  .arg(name)
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!folder.writeNew(temporary, data, kConfigFileMode, &error) || !folder.rename(temporary, name, &error)) {
        LOG(ERROR) << QStringLiteral("无法写入配置文件%1:%2").arg(target, error);
        QString ignored;
        folder.remove(temporary, &ignored);
        return false;
    }
    return true;
}

} // namespace

const char *const UpgradeCommUtil::kDefaultUpgradeHost = "127.0.0.1";
const char *const UpgradeCommUtil::kServicePath = "/deduroradize/";

void UpgradeCommUtil::setTimeoutMs(int timeoutMs)
{
    g_timeoutMs = timeoutMs;
}

int UpgradeCommUtil::timeoutMs()
{
    return g_timeoutMs;
}

QUrl UpgradeCommUtil::upgradeServiceUrl(const QString &defaultConfigFile)
{
    QSettings config(DataFolderFile::pathToOpen(defaultConfigFile), QSettings::IniFormat);
    config.setIniCodec("UTF-8");
    QString host = config.value(QStringLiteral("Service/UpgradeHost")).toString().trimmed();
    if (host.isEmpty())
        host = QLatin1String(kDefaultUpgradeHost);
    bool ok = false;
    int port = config.value(QStringLiteral("Service/UpgradePort")).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        port = defaultUpgradePort;

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    url.setPath(QLatin1String(kServicePath));
    if (!url.isValid()) {
        LOG(ERROR) << QStringLiteral("升级服务地址配置错误:%1，使用默认地址").arg(host);
        url.setHost(QLatin1String(kDefaultUpgradeHost));
    }
    return url;
}

QUrl UpgradeCommUtil::upgradeServiceUrl()
{
    return upgradeServiceUrl(DataDirectory::filePath(QStringLiteral("DefaultConfig.ini")));
}

UpgradeInfo UpgradeCommUtil::getUpgradeInfo(const QString &segment)
{
    return getUpgradeInfo(upgradeServiceUrl(), segment);
}

UpgradeInfo UpgradeCommUtil::getUpgradeInfo(const QUrl &serviceUrl, const QString &segment)
{
    const QUrl url = serviceRequestUrl(serviceUrl, QStringLiteral("getupgradeinfo/"), segment);
    const Answer answer = httpGet(url, kMaxUpgradeInfoBytes);
    const UpgradeInfo info = parseUpgradeInfo(answer.status, answer.body, segment);
    LOG(INFO) << QStringLiteral("升级信息 %1: status:%2 code:%3 message:%4 program:%5 setting:%6 force:%7")
                         .arg(url.toString(), QString::number(info.httpStatus), QString::number(info.code),
                              info.message, info.programVersion, info.settingVersion,
                              info.forceUpgrade);
    return info;
}

UpgradeInfo UpgradeCommUtil::parseUpgradeInfo(int httpStatus, const QByteArray &body,
                                              const QString &segment)
{
    UpgradeInfo info;
    info.httpStatus = httpStatus;
    if (httpStatus != 200)
        return info;
    if (body.isEmpty()) {
        info.message = QStringLiteral("未能收到服务器端的响应");
        return info;
    }

    QJsonDocument document;
    const JsonReader::DocumentRead read = JsonReader::readDocument(body, document);
    if (read == JsonReader::DocumentRepeatedKey) {
        LOG(ERROR) << QStringLiteral("升级信息含有重复的键，已拒绝。长度:%1").arg(body.size());
        info.code = -1;
        info.message = QStringLiteral("服务器返回的数据含有重复的键");
        return info;
    }
    if (read != JsonReader::DocumentParsed || document.isEmpty()) {
        info.code = -1;
        info.message = QStringLiteral("无法解析服务器返回的数据");
        return info;
    }
    if (!document.isObject()) {
        info.code = -1;
        info.message = QStringLiteral("未能收到服务器端的响应");
        return info;
    }

    const QJsonObject root = document.object();
    info.message = root.value(QStringLiteral("message")).toString();
    const QJsonValue code = root.value(QStringLiteral("code"));
    if (code.isUndefined()) {
        info.code = 0;
    } else {
        bool ok = false;
        const int value = code.toVariant().toInt(&ok);
        // A code that is no number at all says nothing about success.
        info.code = ok ? value : -1;
    }
    if (info.code != 0)
        return info;

    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    const QJsonObject program = data.value(QStringLiteral("program")).toObject();
    if (program.contains(QStringLiteral("segment"))
            && program.value(QStringLiteral("segment")).toString() == segment) {
        info.programVersion = jsonText(program.value(QStringLiteral("version")));
        info.memo = program.value(QStringLiteral("memo")).toString();
        info.forceUpgrade = jsonText(program.value(QStringLiteral("forceUpgrade")));
    }
    const QJsonObject setting = data.value(QStringLiteral("setting")).toObject();
    if (setting.contains(QStringLiteral("segment"))
            && setting.value(QStringLiteral("segment")).toString() == segment) {
        info.settingVersion = jsonText(setting.value(QStringLiteral("version")));
    }
    return info;
}

const QStringList &UpgradeCommUtil::configFileNames()
{
    static const QStringList names{QStringLiteral("BrokerConfig.ini"),
                                   QStringLiteral("DefaultConfig.ini"),
                                   QStringLiteral("config.ini")};
    return names;
}

bool UpgradeCommUtil::updateDefaultConfig(const QString &segment)
{
    return updateDefaultConfig(upgradeServiceUrl(), segment, DataDirectory::path(),
                               PackageSignatureVerifier::builtInPublicKey());
}

bool UpgradeCommUtil::updateDefaultConfig(const QUrl &serviceUrl, const QString &segment,
                                          const QString &targetDir, const QByteArray &publicKeyPem)
{
    // The signature first: without one the package is not worth fetching.
    const QUrl signatureUrl
            = serviceRequestUrl(serviceUrl, QStringLiteral("download/settingsig/"), segment);
    const Answer signature = httpGet(signatureUrl, kMaxSignatureBytes);
    if (signature.status != 200) {
        LOG(ERROR) << QStringLiteral("下载默认配置签名失败 %1: status:%2")
                              .arg(signatureUrl.toString(), QString::number(signature.status));
        return false;
    }
    // Nor with one that cannot be a signature.
    QByteArray signatureBytes;
    QString formError;
    if (!PackageSignatureVerifier::decodeBase64(signature.body, &signatureBytes, &formError)) {
        LOG(ERROR) << QStringLiteral("默认配置签名无效，未下载配置包:%1").arg(formError);
        return false;
    }
    const QUrl url = serviceRequestUrl(serviceUrl, QStringLiteral("download/setting/"), segment);
    const Answer package = httpGet(url, kMaxPackageBytes);
    if (package.status != 200) {
        LOG(ERROR) << QStringLiteral("下载默认配置失败 %1: status:%2").arg(url.toString(), QString::number(package.status));
        return false;
    }
    PackageSignatureVerifier verifier(publicKeyPem);
    if (!verifier.verify(package.body, signatureBytes)) {
        LOG(ERROR) << QStringLiteral("默认配置包签名无效，已拒绝:%1").arg(verifier.errorText());
        return false;
    }
    return unpackConfigPackage(package.body, targetDir);
}

bool UpgradeCommUtil::unpackConfigPackage(const QByteArray &package, const QString &targetDir)
{
    ZipArchiveReader reader(package, kMaxPackageContentSize);
    if (!reader.readDirectory()) {
        LOG(ERROR) << QStringLiteral("默认配置包无法读取（%1），大小:%2")
                              .arg(reader.errorText(), QString::number(package.size()));
        return false;
    }

    // Everything is checked and unpacked in memory before the first file is
    // touched, so a refused package changes nothing on disk.
    QList<QPair<QString, QByteArray>> files;
    QStringList seen;
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        // Compared byte for byte, the whole stored name: no decoding can make
        // a name match, nor cut it short at a NUL.
        const QString name = allowedConfigFileName(entry.rawName);
        if (entry.isSymLink) {
            LOG(ERROR) << QStringLiteral("默认配置包含有符号链接%1，整个包已拒绝").arg(printableName(entry.rawName));
            return false;
        }
        if (name.isEmpty()) {
            LOG(ERROR) << QStringLiteral("默认配置包含有不允许更新的条目%1，整个包已拒绝")
                                  .arg(printableName(entry.rawName));
            return false;
        }
        if (seen.contains(name)) {
            LOG(ERROR) << QStringLiteral("默认配置包中%1出现多次，整个包已拒绝").arg(name);
            return false;
        }
        seen.append(name);
        QByteArray data;
        if (!reader.readEntry(entry, &data)) {
            LOG(ERROR) << QStringLiteral("默认配置包无法解压（%1），整个包已拒绝").arg(reader.errorText());
            return false;
        }
        files.append(qMakePair(name, data));
    }

    const QString root = QDir::cleanPath(QDir(targetDir).absolutePath());
    if (!QDir().mkpath(root)) {
        LOG(ERROR) << QStringLiteral("无法创建文件夹:%1").arg(root);
        return false;
    }
    DurableFiles folder(root);
    bool ok = true;
    for (const auto &file : qAsConst(files)) {
        if (!writeEntry(folder, file.first, file.second))
            ok = false;
        else
            LOG(INFO) << QStringLiteral("更新配置文件:%1").arg(folder.pathOf(file.first));
    }
    QString error;
    if (!folder.sync(QString(), &error))
        LOG(ERROR) << QStringLiteral("无法把配置文件写入磁盘%1:%2").arg(root, error);
    return ok;
}
