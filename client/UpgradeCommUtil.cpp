/*
 * Asks the upgrade service over HTTP for a segment's versions and for its configuration package,
 * and unpacks that package over a target directory. Both requests go through serviceRequestUrl and
 * httpGet and share the timeout in g_timeoutMs; the answers then go to parseUpgradeInfo or
 * unpackConfigPackage, which need no network. Unpacking reads the zip's central directory itself
 * to get the stored names, then has QZipReader decompress from a temporary copy. Size, path and
 * entry type are checked before an entry is written.
 */
#include "UpgradeCommUtil.h"

#include "util/HttpBody.h"
#include "util/DataDirectory.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <private/qzipreader_p.h>

#include <easylogging++.h>

#include <memory>

namespace {

using Tulvane::Http::HttpClient;
using Tulvane::Http::HttpRequest;
using Tulvane::Http::HttpResponse;

// Read by httpGet when it sets up a request, so a change applies from the next request on. It is a
// plain int without locking.
int g_timeoutMs = HttpClient::defaultTimeoutMs;

struct Answer
{
    int status = 0;
    QByteArray body;
};

Answer httpGet(const QUrl &url)
{
    HttpClient client;
    client.setTimeoutMs(g_timeoutMs);
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.url = url;
    // The response is owned here and freed on return, so the status and body are taken into the
    // Answer first. Without a body the Answer's stays empty.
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
    // The URL is joined as encoded text: the path "/deduroradize/" and segment "a/b" give
    // "/deduroradize/getupgradeinfo/a%2Fb". Without the slash added below, a base lacking one
    // would run into the relative path.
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
        // JSON numbers arrive as doubles. 12.0 survives the round trip through qint64 and becomes
        // "12", with no decimal point; 1.5 does not and is written as "1.5".
        const double number = value.toDouble();
        const qint64 whole = static_cast<qint64>(number);
        if (static_cast<double>(whole) == number)
            return QString::number(whole);
        return QString::number(number, 'g', 15);
    }
    return QString();
}

// One entry of a zip archive's central directory, with its name as stored.
struct ZipEntry
{
    // Kept undecoded because the lookup in the zip reader starts from these bytes; name is the
    // decoded form used for target paths and logs.
    QByteArray rawName;
    QString name;
    qint64 size = 0;
    bool isDir = false;
    bool isSymLink = false;
};

constexpr quint32 kEndOfCentralDirSignature = 0x06054b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
// The fixed part of the record only; an archive comment of variable length may follow it.
constexpr int kEndOfCentralDirSize = 22;
constexpr int kCentralHeaderSize = 46;
constexpr quint16 kUtf8NamesFlag = 0x0800;
constexpr int kUnixHost = 3;
constexpr quint32 kUnixFileTypeMask = 0170000;
constexpr quint32 kUnixSymLink = 0120000;
// A configuration package holds a few small text files; anything claiming
// more is refused before the reader allocates for it.
constexpr qint64 kMaxPackageContentSize = 64LL * 1024 * 1024;

// Zip fields are little-endian on any host. The caller must have checked that the bytes from
// offset on lie inside data, as nothing is checked here; the same holds for readU32.
quint16 readU16(const QByteArray &data, int offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

quint32 readU32(const QByteArray &data, int offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// The archive's entries in archive order, names exactly as stored. The zip
// reader cleans names up (it drops leading "." and "/"), which would hide
// "../" and absolute entries from the path check. False when the data holds
// no readable central directory, i.e. it is no zip archive.
bool readCentralDirectory(const QByteArray &archive, QList<ZipEntry> *entries)
{
    const int size = archive.size();
    if (size < kEndOfCentralDirSize)
        return false;
    int end = -1;
    // The end record is followed by a comment of at most 0xffff bytes, so the search runs
    // backwards over that range only. For an archive of 100000 bytes it goes from 99978 down to
    // 34443.
    const int lowest = qMax(0, size - kEndOfCentralDirSize - 0xffff);
    for (int i = size - kEndOfCentralDirSize; i >= lowest; --i) {
        if (readU32(archive, i) == kEndOfCentralDirSignature) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return false;
    // The entry count is at offset 10 of the end record and the position of the directory at
    // offset 16.
    const int count = readU16(archive, end + 10);
    const qint64 dirOffset = readU32(archive, end + 16);
    qint64 offset = dirOffset;
    for (int n = 0; n < count; ++n) {
        // The directory has to lie before the end record. The sum is done in 64 bits because the
        // stored offset can exceed an int; once this check passes, the offset is below end and the
        // cast is exact.
        if (offset < 0 || offset + kCentralHeaderSize > end)
            return false;
        const int at = static_cast<int>(offset);
        if (readU32(archive, at) != kCentralHeaderSignature)
            return false;
        // The high byte names the system that made the entry. Only for Unix do the upper 16 bits
        // of the external attributes hold a file mode, so both are needed to tell a symbolic link:
        // mode 0120777 masked with 0170000 gives 0120000.
        const int madeByHost = readU16(archive, at + 4) >> 8;
        const quint16 flags = readU16(archive, at + 8);
        const quint32 uncompressedSize = readU32(archive, at + 24);
        const int nameLength = readU16(archive, at + 28);
        const int extraLength = readU16(archive, at + 30);
        const int commentLength = readU16(archive, at + 32);
        const quint32 externalAttributes = readU32(archive, at + 38);
        if (at + kCentralHeaderSize + nameLength > end)
            return false;
        ZipEntry entry;
        entry.rawName = archive.mid(at + kCentralHeaderSize, nameLength);
        entry.name = (flags & kUtf8NamesFlag) ? QString::fromUtf8(entry.rawName)
                                              : QString::fromLocal8Bit(entry.rawName);
        entry.size = uncompressedSize;
        // Zip has no separate directory record; a trailing slash in the name marks one.
        entry.isDir = entry.rawName.endsWith('/');
        entry.isSymLink = madeByHost == kUnixHost
                && ((externalAttributes >> 16) & kUnixFileTypeMask) == kUnixSymLink;
        entries->append(entry);
        // The variable fields are stepped over by their stated lengths. A wrong length shows up in
        // the next pass, where the bounds or the signature fail.
        offset += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    return true;
}

// Expects backslashes already turned into slashes. The test for ".." is on the plain text, so
// "../a.ini" is refused and so is a harmless "a..b.ini"; the drive pattern also catches "C:a.ini",
// which has no slash after the colon.
bool isUnsafeEntryName(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
            || drive.match(name).hasMatch() || QDir::isAbsolutePath(name)
            || name.contains(QLatin1String(".."));
}

bool makeWritable(const QString &path)
{
    // A file that does not exist yet has nothing to unlock, which counts as success.
    if (!QFileInfo::exists(path))
        return true;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                               | QFile::WriteUser);
}

// Replaces one file as a whole: the data goes to QSaveFile's temporary file, and the old content
// stays until commit renames it over the target.
bool writeEntry(const QString &target, const QByteArray &data)
{
    const QString dir = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(dir)) {
        LOG(ERROR) << QStringLiteral("无法创建文件夹:%1").arg(dir);
        return false;
    }
    // A read-only target would make the save refuse to replace it.
    makeWritable(target);
    QSaveFile file(target);
    // The order matters: commit runs only after the full length was written, and a failure before
    // it leaves the target's content as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        LOG(ERROR) << QStringLiteral("无法写入配置文件%1:%2").arg(target, file.errorString());
        return false;
    }
    // Done after commit, on the file now in place. A failure here returns false although the new
    // content has already been written.
    if (!QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                               | QFile::WriteUser)) {
        LOG(ERROR) << QStringLiteral("无法设置配置文件权限:%1").arg(target);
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
    QSettings config(defaultConfigFile, QSettings::IniFormat);
    // Has to come before the first value is read, since the codec decides how the file's text is
    // decoded.
    config.setIniCodec("UTF-8");
    QString host = config.value(QStringLiteral("Service/UpgradeHost")).toString().trimmed();
    if (host.isEmpty())
        host = QLatin1String(kDefaultUpgradeHost);
    bool ok = false;
    int port = config.value(QStringLiteral("Service/UpgradePort")).toInt(&ok);
    // A missing, non-numeric or out-of-range port falls back to the default: "70000" gives 7500.
    // Host and port fall back independently of each other.
    if (!ok || port <= 0 || port > 65535)
        port = defaultUpgradePort;

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    url.setPath(QLatin1String(kServicePath));
    if (!url.isValid()) {
        LOG(ERROR) << QStringLiteral("升级服务地址配置错误:%1，使用默认地址").arg(host);
        // Only the host is replaced; the port chosen above is kept.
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
    const Answer answer = httpGet(url);
    const UpgradeInfo info = parseUpgradeInfo(answer.status, answer.body, segment);
    LOG(INFO) << QStringLiteral("升级信息 %1: status:%2 code:%3 message:%4 program:%5 setting:%6 force:%7")
                         .arg(url.toString())
                         .arg(info.httpStatus)
                         .arg(info.code)
                         .arg(info.message, info.programVersion, info.settingVersion,
                              info.forceUpgrade);
    return info;
}

// Turns an answer into an UpgradeInfo without network access. A status other than 200 leaves
// everything but httpStatus at its default, and versions are filled in only when the code ends up
// 0 and the answer's segment equals the requested one.
UpgradeInfo UpgradeCommUtil::parseUpgradeInfo(int httpStatus, const QByteArray &body,
                                              const QString &segment)
{
    UpgradeInfo info;
    info.httpStatus = httpStatus;
    if (httpStatus != 200)
        return info;
    // Decoding and encoding again replaces malformed UTF-8 with U+FFFD, so one bad byte in a
    // message does not make the JSON parser reject the whole answer.
    const QString text = QString::fromUtf8(body);
    if (text.isEmpty()) {
        info.message = QStringLiteral("未能收到服务器端的响应");
        return info;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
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
    // An answer without a code counts as success. Going through QVariant below accepts a number as
    // well as its text, so 0 and "0" are treated alike.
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
    // The contains test matters for an empty segment: a missing field also reads as an empty
    // string and would otherwise match. When "data" or "program" is absent, the object is empty
    // and this block is skipped.
    if (program.contains(QStringLiteral("segment"))
            && program.value(QStringLiteral("segment")).toString() == segment) {
        // The version may arrive as a string or a number; jsonText turns both into text, so 3 and
        // "3" give the same result.
        info.programVersion = jsonText(program.value(QStringLiteral("version")));
        info.memo = program.value(QStringLiteral("memo")).toString();
        info.forceUpgrade = jsonText(program.value(QStringLiteral("forceUpgrade")));
    }
    // Checked apart from the program part, so either version can be present without the other.
    const QJsonObject setting = data.value(QStringLiteral("setting")).toObject();
    if (setting.contains(QStringLiteral("segment"))
            && setting.value(QStringLiteral("segment")).toString() == segment) {
        info.settingVersion = jsonText(setting.value(QStringLiteral("version")));
    }
    return info;
}

bool UpgradeCommUtil::updateDefaultConfig(const QString &segment)
{
    return updateDefaultConfig(upgradeServiceUrl(), segment, DataDirectory::path());
}

bool UpgradeCommUtil::updateDefaultConfig(const QUrl &serviceUrl, const QString &segment,
                                          const QString &targetDir)
{
    const QUrl url = serviceRequestUrl(serviceUrl, QStringLiteral("download/setting/"), segment);
    const Answer answer = httpGet(url);
    // Anything but 200 ends here, before the target directory is touched.
    if (answer.status != 200) {
        LOG(ERROR) << QStringLiteral("下载默认配置失败 %1: status:%2").arg(url.toString()).arg(answer.status);
        return false;
    }
    return unpackConfigPackage(answer.body, targetDir);
}

// Returns false at once while the package as a whole is unusable. After that, a failed entry makes
// the result false but the loop goes on, so files already replaced stay replaced. Entries skipped
// for their path or as links do not affect the result.
bool UpgradeCommUtil::unpackConfigPackage(const QByteArray &package, const QString &targetDir)
{
    QList<ZipEntry> entries;
    if (!readCentralDirectory(package, &entries)) {
        LOG(ERROR) << QStringLiteral("默认配置包不是zip格式，大小:%1").arg(package.size());
        return false;
    }

    // Removed with its content when the function returns, on the early returns too.
    QTemporaryDir tempDir;
    if (!tempDir.isValid()) {
        LOG(INFO) << QStringLiteral("创建临时文件夹失败");
        return false;
    }
    const QString zipPath = tempDir.path() + QStringLiteral("/update.zip");
    QFile zipFile(zipPath);
    if (!zipFile.open(QIODevice::WriteOnly) || zipFile.write(package) != package.size()) {
        LOG(ERROR) << QStringLiteral("无法保存默认配置包:%1").arg(zipFile.errorString());
        return false;
    }
    // Closing flushes buffered data; the reader opens the same path next and has to find the
    // complete archive.
    zipFile.close();

    QZipReader reader(zipPath);
    // The loop below relies on entries from readCentralDirectory but takes the data from the
    // reader, so both must have found the same number.
    if (!reader.isReadable() || reader.status() != QZipReader::NoError
            || reader.count() != entries.size()) {
        LOG(ERROR) << QStringLiteral("无法读取默认配置包");
        return false;
    }

    // Adds up the sizes the directory states, before anything is decompressed. A total of exactly
    // 67108864 bytes still passes.
    qint64 contentSize = 0;
    for (const ZipEntry &entry : qAsConst(entries))
        contentSize += entry.size;
    if (contentSize > kMaxPackageContentSize) {
        LOG(ERROR) << QStringLiteral("默认配置包解压后过大:%1字节").arg(contentSize);
        return false;
    }

    const QString root = QDir::cleanPath(QDir(targetDir).absolutePath());
    bool ok = true;
    for (const ZipEntry &entry : qAsConst(entries)) {
        // Separators are unified first, so that "..\a.ini" and "../a.ini" meet the same checks.
        const QString name = QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        // The second test looks at the resolved path. The slash after root is needed: with root
        // "/opt/app", a target "/opt/app2/x" would otherwise pass as being inside it.
        if (isUnsafeEntryName(name) || !target.startsWith(root + QLatin1Char('/'))) {
            LOG(ERROR) << QStringLiteral("默认配置包中的条目路径不安全，已跳过:%1").arg(name);
            continue;
        }
        if (entry.isSymLink) {
            LOG(ERROR) << QStringLiteral("默认配置包中的符号链接已跳过:%1").arg(name);
            continue;
        }
        if (entry.isDir) {
            if (!QDir().mkpath(target)) {
                LOG(ERROR) << QStringLiteral("无法创建文件夹:%1").arg(target);
                ok = false;
            }
            continue;
        }
        // The reader finds an entry by its stored name read as local 8-bit text.
        const QByteArray data = reader.fileData(QString::fromLocal8Bit(entry.rawName));
        // The reader signals a failed entry with an empty array, which differs from the stated
        // size unless the entry really is empty. An empty file therefore passes with 0 on both
        // sides.
        if (data.size() != entry.size) {
            LOG(ERROR) << QStringLiteral("默认配置包中的文件%1无法解压").arg(name);
            ok = false;
            continue;
        }
        if (!writeEntry(target, data))
            ok = false;
        else
            LOG(INFO) << QStringLiteral("更新配置文件:%1").arg(target);
    }
    return ok;
}
