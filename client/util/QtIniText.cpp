#include "util/QtIniText.h"

#include "util/QtIniFolder.h"

#include <QFile>
#include <QSettings>

#include <mutex>

namespace {

// Qt's settings keep their files in process-wide caches under a lock of
// Qt's own, which a race detector cannot see: one call at a time.
std::mutex &callsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The text in a file of a fresh name; its path, empty (with the reason) when
// it cannot be written.
QString fileOf(const QByteArray &text, QString *error)
{
    const QString path = QtIniFolder::freshPath(error);
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush()) {
        *error = QStringLiteral("无法写入临时文件%1:%2").arg(path, file.errorString());
        file.remove();
        return QString();
    }
    return path;
}

// Qt writes a file only when a setting was set or one it read removed; a
// key set and then removed makes it write what it read, as it writes it.
void writeAsRead(QSettings *settings, const QStringList &keys)
{
    QString unused = QStringLiteral("qt-ini-text");
    for (int n = 1; keys.contains(unused); ++n)
        unused = QStringLiteral("qt-ini-text-%1").arg(n);
    settings->setValue(unused, 0);
    settings->sync();
    settings->remove(unused);
}

} // namespace

bool QtIniText::read(const QByteArray &text, Read *read, QString *error)
{
    *read = Read();
    std::lock_guard<std::mutex> one(callsMutex());
    const QString path = fileOf(text, error);
    if (path.isEmpty())
        return false;
    bool readable = true;
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        for (const QString &key : settings.allKeys())
            read->settings.insert(key, settings.value(key));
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
    std::lock_guard<std::mutex> one(callsMutex());
    const QString path = fileOf(text, error);
    if (path.isEmpty())
        return false;
    bool writable = true;
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        const QStringList keys = settings.allKeys();
        QVariantMap below;
        bool changed = !set.isEmpty();
        for (const QString &key : removed) {
            changed = changed || keys.contains(key);
            // Qt's remove takes the keys below the key too; those are put back.
            for (const QString &other : keys) {
                if (other.startsWith(key + QLatin1Char('/')) && !removed.contains(other))
                    below.insert(other, settings.value(other));
            }
            settings.remove(key);
        }
        for (auto it = below.cbegin(); it != below.cend(); ++it)
            settings.setValue(it.key(), it.value());
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            settings.setValue(it.key(), it.value());
        if (!changed && below.isEmpty())
            writeAsRead(&settings, keys);
        settings.sync();
        writable = settings.status() != QSettings::AccessError;
    }
    QFile file(path);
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
