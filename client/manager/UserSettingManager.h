#pragma once

#include "util/PrivateFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;
class SecretCipher;

// The user's own settings: the login dialogs' remembered entries, and the
// per-account order-insert options the order confirmation dialog remembers
// until the client ends (never stored).
//
// The entries are kept in a per-user INI file (organisation "FuturesVorbek"
// in the user's configuration folder) that Qt's own INI format (UTF-8) reads
// and writes, every type as Qt gives it. The remembered login password and
// authentication code are not: they are kept in the secrets file beside it
// (the settings file's name with ".secrets"), enciphered (SecretCipher)
// under a random per-user key in the key file beside it (".key"), both
// readable by the owner only from their first byte. The secrets file holds
// them in lines as an INI file would ("login_password_1=aes2:…",
// UserSettingSecretLines) and is read and written as its bytes stand, never
// through Qt's reading of a value, which would cut a damaged one or change
// it; a line of it that is not written anew is kept byte for byte.
//
// Older clients kept the secrets in the settings file. Lines of them found
// there (an older client may still write them) are newer than the secrets
// file's: they are moved, as their bytes stand, to its end, where they are
// the ones read, and then taken out of the settings file, which is written
// whole again, every other byte as it was. So an older client reads the
// settings file as before and finds no secret in it. This is done when the
// manager is made and before each write; while they cannot be moved, they
// are read where they are and nothing is written, because Qt's writing of
// the settings file would write back what its reading of them made. Nor is
// anything written while the settings file holds a time whose zone Qt's
// reading could not make out (a damaged "@DateTime(…)"): Qt's writer
// crashes on it.
//
// Threads: GUI thread only; no lock.
class UserSettingManager : public QObject
{
    Q_OBJECT

public:
    struct OrderInsertOption
    {
        QString accountId;
        QString accountName;
        // 0 at once ("立即下单"), 1 after `delay` ("指定时间后"),
        // 2 at a random moment within `delay` ("指定时间内随机").
        int delayType = 0;
        // Seconds, 0 to 999.
        int delay = 0;
    };

    // Value names of the remembered login entries.
    static const char *const kLoginBrokerId;
    static const char *const kLoginSingleAccountBrokerId;
    static const char *const kSaveLoginSingleAccountPassword;
    static const char *const kLoginAccount;
    static const char *const kLoginPassword;
    static const char *const kLoginAppId;
    static const char *const kLoginAuthCode;
    static const char *const kLoginProductInfo;

    // The process-wide manager, created on the first call; its teardown is
    // registered in the exit order.
    static UserSettingManager *instance();
    static void releaseInstance();

    // Settings in the user's configuration folder, or in the given INI file
    // (the secrets file and the key file lie beside it either way).
    explicit UserSettingManager(const QString &settingsFile = QString(), QObject *parent = nullptr);
    // Tests only: with the faults for every call on the secrets file and on
    // the settings file when its secrets are taken out.
    UserSettingManager(const QString &settingsFile, PrivateFile::Faults faults, QObject *parent = nullptr);
    ~UserSettingManager() override;

    UserSettingManager(const UserSettingManager &) = delete;
    UserSettingManager &operator=(const UserSettingManager &) = delete;

    // Merges by account id: an unknown account is appended, a known one takes
    // the given name (logged when it differs), delay type and delay.
    void setUserOrderInsertOption(const QList<OrderInsertOption> &options);

    // A remembered login entry (any setting of the file, of any type). The
    // secret ones are deciphered; one found in clear (written by hand or by
    // an older client) or in an older client's cipher is returned and
    // stored again in the current form. One that does not decipher, or that
    // may be an enciphered value damaged (UserSettingSecret), gives the
    // default and stays as its bytes stand (logged).
    QVariant loginValue(const QString &name, const QVariant &defaultValue = QVariant());
    // Stores at once, the secret entries enciphered; false (logged) when
    // nothing was stored: a secret that cannot be enciphered (no usable key,
    // the one stored is then taken out), a file that cannot be written, or
    // secrets that cannot be moved out of the settings file. An empty
    // secret leaves a stored one that cannot be read as it is.
    bool setLoginValue(const QString &name, const QVariant &value);
    // Whether a value of the name is stored.
    bool contains(const QString &name) const;
    static bool isSecretValue(const QString &name);

    // The settings file, the secrets file and the key file of the cipher.
    QString fileName() const;
    QString secretsFileName() const;
    QString keyFileName() const;

    QList<OrderInsertOption> orderInsertOptions;

private:
    // The secrets as they stand: the secrets file's text with the secrets'
    // lines the settings file still holds after it (`settingsText` and
    // `inSettings` for taking them out).
    struct Secrets;

    // Both files, read once for each loginValue, setLoginValue and
    // contains: what a call judges of them is what it writes from.
    Secrets storedSecrets() const;
    // Moves the secrets' lines the settings file holds into the secrets
    // file; *secrets then stands for the files as they are. False (logged)
    // when they could not be moved.
    bool moveSecretsOut(Secrets *secrets);
    // setLoginValue on the files as read.
    bool store(Secrets secrets, const QString &name, const QVariant &value);
    bool replaceSecrets(const Secrets &secrets, const QByteArray &text, QString *error);
    // Writes the name's line anew with the value, or takes it out (null).
    bool writeSecret(const Secrets &secrets, const QString &name, const QByteArray *value);
    bool refused(const QString &name) const;
    bool unwritable(const QString &name, const QString &key) const;
    bool syncSettings();
    PrivateFile secretsFile() const;
    PrivateFile settingsFile() const;

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<SecretCipher> m_cipher;
    PrivateFile::Faults m_faults;
};
