#pragma once

#include "support/QtIniFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// The files of the user's settings (UserSettingManager) in a temporary
// configuration folder that user-scope settings go to while it exists: the
// settings file, the secrets file and the key file beside it, read and
// written as their bytes stand, as an older client or a person editing them
// leaves them. Each file written gets a modification time of its own, a
// second after the last: Qt takes a settings file of the same size and time
// for the one it read before.
class UserSettingFiles
{
public:
    UserSettingFiles();
    ~UserSettingFiles();
    UserSettingFiles(const UserSettingFiles &) = delete;
    UserSettingFiles &operator=(const UserSettingFiles &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }

    QString settingsPath() const;
    QString secretsPath() const;
    QString keyPath() const;

    QByteArray settingsText() const;
    QByteArray secretsText() const;
    bool writeSettings(const QByteArray &text);
    bool writeSecrets(const QByteArray &text);
    // The settings file as Qt's own format writes the values.
    bool writeSettingsByQt(const QVariantMap &values);
    // The settings as Qt's own format reads the settings file.
    QVariantMap settingsReadByQt();
    // The stored value of the name in the secrets file; empty for none, or
    // for a file not in its form.
    QByteArray storedSecret(const QString &name) const;
    // Whether a secrets file's text is in the one form the client writes.
    static bool inSecretsForm(const QByteArray &text);
    // The files beside the settings file of a kind ("damaged": the secrets
    // file moved aside or kept as it stood; "copy": the settings file kept
    // before an older client's secrets were taken out), by name.
    QStringList besideSettings(const QString &kind) const;
    static QByteArray text(const QString &path);

private:
    bool write(const QString &path, const QByteArray &text);

    QTemporaryDir m_dir;
    QtIniFormat m_qt;
    QDateTime m_written;
};
