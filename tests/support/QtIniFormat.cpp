/*
 * Lets QSettings itself write and read INI files, so that its real behaviour can serve as a
 * reference. Each call to written or read takes a new path from freshPath. writtenValue and
 * withTimeQtCannotWrite build on these two.
 */
#include "support/QtIniFormat.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTime>
#include <QTimeZone>

#include <atomic>
#include <utility>

QtIniFormat::QtIniFormat(QString folder)
    : m_folder(std::move(folder))
{
}

QString QtIniFormat::freshPath()
{
    // Static, so that all instances in the process share one count.
    static std::atomic<int> files{0};
    return m_folder + QStringLiteral("/qt-ini-%1.ini").arg(++files);
}

QByteArray QtIniFormat::written(const QVariantMap &settings)
{
    const QString path = freshPath();
    {
        // The inner scope matters: QSettings writes the file out when destroyed, before it is read
        // below.
        QSettings file(path, QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            file.setValue(it.key(), it.value());
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray QtIniFormat::writtenValue(const QVariant &value)
{
    const QByteArray text = written({{QStringLiteral("k"), value}});
    // In "[General]\nk=5\n" the match is at 9, so begin is 12 and the value runs up to the newline
    // at 13: "5".
    const int begin = text.indexOf("\nk=") + 3;
    return text.mid(begin, text.indexOf('\n', begin) - begin);
}

QVariantMap QtIniFormat::read(const QByteArray &text)
{
    const QString path = freshPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
    }
    QSettings file(path, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    QVariantMap settings;
    for (const QString &key : file.allKeys())
        settings.insert(key, file.value(key));
    return settings;
}

QByteArray QtIniFormat::withTimeQtCannotWrite(const QString &textKey, const QVariant &text)
{
    const QDateTime zoned(QDate(2026, 3, 4), QTime(9, 30), QTimeZone("Asia/Shanghai"));
    const QByteArray genuine = written({{QStringLiteral("time"), zoned}, {textKey, text}});
    const int begin = genuine.indexOf("@DateTime(") + 10;
    // Sets one byte at a time to '0' in a fresh copy and returns the first copy that reads as a
    // zoned time with an invalid zone.
    for (int at = begin; at < genuine.indexOf(')', begin); ++at) {
        QByteArray changed = genuine;
        changed[at] = '0';
        const QDateTime read = this->read(changed).value(QStringLiteral("time")).toDateTime();
        if (read.timeSpec() == Qt::TimeZone && !read.timeZone().isValid())
            return changed;
    }
    return QByteArray();
}
