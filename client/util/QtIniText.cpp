/*
 * Passes a text through QSettings by way of a temporary file. Both operations write the text to a
 * file with a new number, let a QSettings object work on it in an inner scope, and remove the file
 * afterwards. The scope matters: the object has to be gone before the file is read back or
 * removed, since its destructor may still write pending changes.
 */
#include "util/QtIniText.h"

#include "platform/MemoryFolder.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>

namespace {

// The folder of the process's own, made once (QTemporaryDir makes it
// owner-only) where no file needs forcing to disk, and removed when the
// process exits (not when it is killed).
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir(MemoryFolder::path() + QStringLiteral("/qt-ini-XXXXXX"));
    return dir;
}

QString freshPath(QString *error)
{
    // Atomic because calls from several threads share it; each increment gives its caller a
    // different number.
    static std::atomic<quint64> files{0};
    if (!folder().isValid()) {
        *error = QStringLiteral("无法创建临时文件夹:%1").arg(folder().errorString());
        return QString();
    }
    return folder().filePath(QStringLiteral("%1.ini").arg(++files));
}

// The text in a file of a fresh name; its path, empty (with the reason) when
// it cannot be written.
QString fileOf(const QByteArray &text, QString *error)
{
    const QString path = freshPath(error);
    if (path.isEmpty())
        return QString();
    QFile file(path);
    // NewOnly refuses a file that already exists. The flush brings out a write error, such as a
    // full disk, before QSettings opens the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush()) {
        *error = QStringLiteral("无法写入临时文件%1:%2").arg(path, file.errorString());
        file.remove();
        return QString();
    }
    return path;
}

} // namespace

bool QtIniText::read(const QByteArray &text, Read *read, QString *error)
{
    *read = Read();
    const QString path = fileOf(text, error);
    if (path.isEmpty())
        return false;
    bool readable = true;
    {
        QSettings settings(path, QSettings::IniFormat);
        // Set before any key is asked for, so that keys and values are decoded as UTF-8.
        settings.setIniCodec("UTF-8");
        for (const QString &key : settings.allKeys())
            read->settings.insert(key, settings.value(key));
        // A format error only clears this flag and the call still succeeds with what could be
        // read; an access error fails the call.
        read->whole = settings.status() == QSettings::NoError;
        readable = settings.status() != QSettings::AccessError;
    }
    QFile::remove(path);
    if (!readable)
        *error = QStringLiteral("Qt无法读取临时文件%1").arg(path);
    return readable;
}

bool QtIniText::rewrite(const QByteArray &text, const QVariantMap &set, const QStringList &removed,
                        QByteArray *written, QString *error)
{
    written->clear();
    const QString path = fileOf(text, error);
    if (path.isEmpty())
        return false;
    bool writable = true;
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        // Removals come first, so removing "a" and setting "a/b" in one call leaves "a/b" in the
        // result.
        for (const QString &key : removed)
            settings.remove(key);
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        writable = settings.status() != QSettings::AccessError;
    }
    QFile file(path);
    // If no file is there after the sync, the result is an empty text and still a success.
    if (writable && file.exists()) {
        if (file.open(QIODevice::ReadOnly))
            *written = file.readAll();
        else
            writable = false;
        file.close();
    }
    file.remove();
    if (!writable)
        *error = QStringLiteral("Qt无法写入临时文件%1").arg(path);
    return writable;
}
