/*
 * Writes, reads and lists a test installation's files. snapshot() flattens a folder into a map of
 * relative paths, reading files through readFile(), so two trees compare with ==. PrintTo() prints
 * such a map.
 */
#include "InstallationFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace InstallationFiles {

bool writeFile(const QString &path, const QByteArray &data, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    file.close();
    // Set after the file exists, so the umask has no say in the final mode.
    return QFile::setPermissions(path, permissions);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QString> snapshot(const QString &folder)
{
    QMap<QString, QString> result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(folder).relativeFilePath(file);
        // Whole relative paths are compared, so files of these names in a subfolder stay in.
        if (relative == QLatin1String("update.txt") || relative == QLatin1String(".update.lock"))
            continue;
        const QFileInfo info(file);
        // Links are tested first because isDir() follows them: a link to a folder would read as
        // "<dir>".
        const QString content = info.isSymLink() ? QStringLiteral("-> ") + info.symLinkTarget()
                : info.isDir()                   ? QStringLiteral("<dir>")
                                                 : QString::fromUtf8(readFile(file));
        // The mode is in hexadecimal: "old client" written with kOwnerRw becomes "6600 old
        // client".
        result.insert(relative, QString::number(int(info.permissions()), 16) + QLatin1Char(' ') + content);
    }
    return result;
}

QStringList stagingFolders(const QString &installDir)
{
    // Hidden is needed for names with a leading dot; the hyphen keeps ".update.lock" out.
    return QDir(installDir).entryList(QStringList{QStringLiteral(".update-*")},
                                      QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace InstallationFiles

void PrintTo(const QMap<QString, QString> &files, std::ostream *out)
{
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        *out << "\n  " << it.key().toStdString() << ": " << it.value().toStdString();
}
