#include "PackageInstaller.h"

#include "util/ZipArchiveReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const QString kTempFolder = QStringLiteral("temp");
const QString kBackupFolder = QStringLiteral("backup");

// Readable by everyone, writable by the owner only.
constexpr QFile::Permissions kFilePermissions = QFile::ReadOwner | QFile::WriteOwner
        | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kExecutablePermissions = kFilePermissions | QFile::ExeOwner
        | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// The server chose the name: anything but printable ASCII is shown encoded.
QString printableName(const QByteArray &rawName)
{
    return QString::fromLatin1(rawName.toPercentEncoding("/.:-_~ !()[]{}+,;=@$&'*"));
}

QString parentOf(const QString &relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

} // namespace

const QStringList &PackageInstaller::programNames()
{
    static const QStringList names{QStringLiteral("VorbekClient"), QStringLiteral("Updater")};
    return names;
}

PackageInstaller::PackageInstaller(const QString &installDir)
    : m_installDir(QDir::cleanPath(QDir(installDir).absolutePath()))
{
}

PackageInstaller::~PackageInstaller() = default;

bool PackageInstaller::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool PackageInstaller::createStaging()
{
    m_staging = std::make_unique<QTemporaryDir>(m_installDir + QStringLiteral("/.update-XXXXXX"));
    if (!m_staging->isValid()) {
        const QString reason = m_staging->errorString();
        m_staging.reset();
        return fail(QStringLiteral("无法在%1创建临时文件夹:%2").arg(m_installDir, reason));
    }
    // A second try, as a folder just made may be briefly held by a scanner.
    QDir staging(m_staging->path());
    if (!staging.mkdir(kTempFolder) && !staging.mkdir(kTempFolder) && !hasStagingSubfolder())
        return fail(QStringLiteral("无法创建临时子文件夹:%1").arg(staging.filePath(kTempFolder)));
    return true;
}

QString PackageInstaller::stagingPath() const
{
    return m_staging ? m_staging->path() : QString();
}

bool PackageInstaller::hasStagingSubfolder() const
{
    return m_staging && QFileInfo(QDir(m_staging->path()).filePath(kTempFolder)).isDir();
}

bool PackageInstaller::keepPackage(const QByteArray &package)
{
    QFile file(QDir(stagingPath()).filePath(QStringLiteral("update.zip")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(package) != package.size())
        return fail(QStringLiteral("无法写入%1:%2").arg(file.fileName(), file.errorString()));
    return true;
}

bool PackageInstaller::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0x7f)
            return false;
    }
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool PackageInstaller::unpack(const QByteArray &package)
{
    // A refusal with its reason, never an exception: the caller must live to
    // remove the staging folder.
    try {
        return unpackEntries(package);
    } catch (const std::exception &error) {
        return fail(QStringLiteral("更新包无法解压:%1").arg(QString::fromLocal8Bit(error.what())));
    }
}

bool PackageInstaller::unpackEntries(const QByteArray &package)
{
    if (!hasStagingSubfolder())
        return fail(QStringLiteral("没有临时文件夹"));
    ZipArchiveReader reader(package, kMaxContentSize);
    if (!reader.readDirectory())
        return fail(QStringLiteral("更新包无法读取:%1").arg(reader.errorText()));

    // Every name is judged before the first byte is written.
    QSet<QString> seen;
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        const QString shown = printableName(entry.rawName);
        if (entry.isSymLink)
            return fail(QStringLiteral("更新包含有链接%1，整个包已拒绝").arg(shown));
        if (!isSafeEntryName(entry.name) || entry.rawName.contains('\0'))
            return fail(QStringLiteral("更新包含有不安全的路径%1，整个包已拒绝").arg(shown));
        QString key = entry.name;
        if (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (seen.contains(key))
            return fail(QStringLiteral("更新包中%1出现多次，整个包已拒绝").arg(shown));
        seen.insert(key);
    }

    const QDir temp(QDir(stagingPath()).filePath(kTempFolder));
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        if (entry.isDir) {
            const QString relative = entry.name.chopped(1);
            if (!temp.mkpath(relative))
                return fail(QStringLiteral("无法创建临时文件夹%1").arg(temp.filePath(relative)));
            m_folders.append(relative);
            continue;
        }
        QByteArray data;
        if (!reader.readEntry(entry, &data))
            return fail(QStringLiteral("更新包无法解压%1:%2").arg(printableName(entry.rawName), reader.errorText()));
        const QString staged = temp.filePath(entry.name);
        if (!temp.mkpath(parentOf(entry.name).isEmpty() ? QStringLiteral(".") : parentOf(entry.name)))
            return fail(QStringLiteral("无法创建临时文件夹%1").arg(QFileInfo(staged).path()));
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
            return fail(QStringLiteral("无法写入临时文件%1:%2").arg(staged, file.errorString()));
        }
        file.close();
        StagedFile staged_file;
        staged_file.name = entry.name;
        const QFileInfo existing(m_installDir + QLatin1Char('/') + entry.name);
        staged_file.executable = programNames().contains(entry.name)
                || (!existing.isSymLink() && existing.isFile() && existing.permission(QFile::ExeOwner));
        if (!QFile::setPermissions(staged, staged_file.executable ? kExecutablePermissions
                                                                  : kFilePermissions))
            return fail(QStringLiteral("无法设置文件权限:%1").arg(staged));
        m_files.append(staged_file);
    }
    return true;
}

bool PackageInstaller::ensureFolder(const QString &relative)
{
    if (relative.isEmpty())
        return true;
    const QString parent = parentOf(relative);
    if (!ensureFolder(parent))
        return false;
    const QString path = m_installDir + QLatin1Char('/') + relative;
    const QFileInfo info(path);
    // A link would take the files below it out of the installation.
    if (info.isSymLink())
        return fail(QStringLiteral("%1是链接，安装时不跟随链接").arg(path));
    if (info.isDir())
        return true;
    if (info.exists())
        return fail(QStringLiteral("%1已存在且不是文件夹").arg(path));
    if (!QDir().mkdir(path))
        return fail(QStringLiteral("无法创建文件夹%1").arg(path));
    m_madeFolders.append(relative);
    if (!QFile::setPermissions(path, kExecutablePermissions))
        return fail(QStringLiteral("无法设置文件夹权限:%1").arg(path));
    return true;
}

bool PackageInstaller::install()
{
    try {
        if (placeFiles())
            return true;
    } catch (const std::exception &error) {
        fail(QStringLiteral("无法安装更新:%1").arg(QString::fromLocal8Bit(error.what())));
    }
    rollBack();
    return false;
}

bool PackageInstaller::placeFiles()
{
    const QString temp = QDir(stagingPath()).filePath(kTempFolder);
    const QString backup = QDir(stagingPath()).filePath(kBackupFolder);
    for (const QString &folder : qAsConst(m_folders)) {
        if (!ensureFolder(folder))
            return false;
    }
    for (const StagedFile &file : qAsConst(m_files)) {
        const QString target = m_installDir + QLatin1Char('/') + file.name;
        const QString kept = backup + QLatin1Char('/') + file.name;
        std::error_code error;
        if (!ensureFolder(parentOf(file.name)))
            return false;
        const QFileInfo existing(target);
        if (existing.isDir() && !existing.isSymLink())
            return fail(QStringLiteral("%1是文件夹，无法替换").arg(target));
        if (existing.exists() || existing.isSymLink()) {
            // The old file stays reachable under the backup name, so the
            // rename below replaces it in one step and a rollback restores it.
            QDir().mkpath(QFileInfo(kept).path());
            fs::create_hard_link(toPath(target), toPath(kept), error);
            if (error) {
                error.clear();
                fs::copy(toPath(target), toPath(kept), fs::copy_options::copy_symlinks, error);
            }
            if (error)
                return fail(QStringLiteral("无法备份%1:%2").arg(target, QString::fromStdString(error.message())));
            m_backedUpFiles.append(file.name);
        }
        fs::rename(toPath(temp + QLatin1Char('/') + file.name), toPath(target), error);
        if (error)
            return fail(QStringLiteral("无法写入%1:%2").arg(target, QString::fromStdString(error.message())));
        m_placedFiles.append(file.name);
    }
    return true;
}

void PackageInstaller::rollBack()
{
    const QString backup = QDir(stagingPath()).filePath(kBackupFolder);
    for (auto it = m_placedFiles.crbegin(); it != m_placedFiles.crend(); ++it) {
        const QString target = m_installDir + QLatin1Char('/') + *it;
        std::error_code error;
        if (m_backedUpFiles.contains(*it))
            fs::rename(toPath(backup + QLatin1Char('/') + *it), toPath(target), error);
        else
            fs::remove(toPath(target), error);
    }
    for (auto it = m_madeFolders.crbegin(); it != m_madeFolders.crend(); ++it)
        QDir().rmdir(m_installDir + QLatin1Char('/') + *it);
    m_placedFiles.clear();
    m_backedUpFiles.clear();
    m_madeFolders.clear();
}

void PackageInstaller::removeStaging()
{
    m_staging.reset();
}
