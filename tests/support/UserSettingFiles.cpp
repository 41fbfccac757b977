/*
 * Points the user configuration folder at a temporary directory, then reads and writes the
 * settings and secrets files there as raw bytes. Writes go through write(), which advances one
 * shared clock, m_written, so successive files differ in modification time. m_qt converts between
 * values and settings text, and the secrets checks lean on UserSettingSecrets to parse and render.
 * Reads give an empty array when a file cannot be opened.
 */
#include "support/UserSettingFiles.h"

#include "manager/UserSettingSecrets.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString madeFolder(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

} // namespace

// m_dir must be built before m_qt, whose folder lies inside it. The clock starts 100000 seconds
// back, so its one-second steps do not soon reach the present.
UserSettingFiles::UserSettingFiles()
    : m_qt(madeFolder(m_dir.filePath(QStringLiteral("qt"))))
    , m_written(QDateTime::currentDateTime().addSecs(-100000))
{
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

UserSettingFiles::~UserSettingFiles()
{
    qunsetenv("XDG_CONFIG_HOME");
}

QString UserSettingFiles::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("FuturesVorbek.ini"));
}

QString UserSettingFiles::secretsPath() const
{
    return settingsPath() + QStringLiteral(".secrets");
}

QString UserSettingFiles::keyPath() const
{
    return settingsPath() + QStringLiteral(".key");
}

QByteArray UserSettingFiles::settingsText() const
{
    return fileText(settingsPath());
}

QByteArray UserSettingFiles::secretsText() const
{
    return fileText(secretsPath());
}

bool UserSettingFiles::write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // Flushed before the time is set: written at close, the bytes would
    // stamp the file again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush())
        return false;
    m_written = m_written.addSecs(1);
    return file.setFileTime(m_written, QFileDevice::FileModificationTime)
           && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

bool UserSettingFiles::writeSettings(const QByteArray &text)
{
    return write(settingsPath(), text);
}

bool UserSettingFiles::writeSecrets(const QByteArray &text)
{
    return write(secretsPath(), text);
}

bool UserSettingFiles::writeSettingsByQt(const QVariantMap &values)
{
    return writeSettings(m_qt.written(values));
}

QVariantMap UserSettingFiles::settingsReadByQt()
{
    return m_qt.read(settingsText());
}

QByteArray UserSettingFiles::storedSecret(const QString &name) const
{
    const QByteArray text = secretsText();
    UserSettingSecrets::Read read;
    QString error;
    // The form is checked first, so a value from a file that parses but is laid out differently is
    // not returned.
    return inSecretsForm(text) && UserSettingSecrets::read(text, &read, &error)
               ? read.secrets.value(name).toString().toLatin1()
               : QByteArray();
}

bool UserSettingFiles::inSecretsForm(const QByteArray &text)
{
    UserSettingSecrets::Read read;
    QString error;
    if (!UserSettingSecrets::read(text, &read, &error) || !read.whole)
        return false;
    UserSettingSecrets::Values values;
    for (auto it = read.secrets.cbegin(); it != read.secrets.cend(); ++it) {
        const QByteArray value = it.value().toString().toLatin1();
        // toString would also convert a number, so the stored type is checked too.
        if (it.value().userType() != QMetaType::QString || !UserSettingSecrets::isStorable(value))
            return false;
        values.insert(it.key(), value);
    }
    QByteArray written;
    // Rendering the parsed values again must give the same bytes, so a file with equal values but
    // a different layout fails.
    return UserSettingSecrets::text(values, read, &written, &error) && written == text;
}

QStringList UserSettingFiles::besideSettings(const QString &kind) const
{
    QStringList paths;
    // With kind "damaged" the first star can match nothing or ".secrets", so files set aside from
    // either one are found.
    const QString pattern = QStringLiteral("FuturesVorbek.ini*.") + kind + QStringLiteral("-*");
    for (const QString &name : QDir(folder()).entryList({pattern}, QDir::AllEntries | QDir::System | QDir::Hidden))
        paths << m_dir.filePath(name);
    return paths;
}

QByteArray UserSettingFiles::text(const QString &path)
{
    return fileText(path);
}
