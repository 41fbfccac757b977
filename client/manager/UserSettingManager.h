#pragma once

#include "manager/UserSettingSecrets.h"
#include "util/PrivateFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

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
// only what this client writes, in one strict form (UserSettingSecrets); a
// file there in any other form, or that is no regular file, is moved aside
// whole (never written through, no byte of it lost) and read as holding no
// secret, and one others may read is made owner-only when it is read.
//
// Older clients kept the secrets in the settings file (an older client run
// since may still write them there). Those are taken once, as Qt (that
// client) reads them: a whole owner-only copy of the settings file is kept
// beside it ("<file>.copy-<time>"), each is judged once (UserSettingSecret:
// deciphered, enciphered when in clear, kept out when neither), the secrets
// file takes them (they are newer than its own) and Qt writes the settings
// file without them. While they cannot be taken (a file that cannot be
// written), they are read where they are and nothing is saved. Nor is
// anything written while the settings file holds a time whose zone Qt's
// reading could not make out (a damaged "@DateTime(…)"): Qt's writer
// crashes on it.
//
// Several clients (of other data folders) share one user's files: every
// read-modify-write of them holds a lock across processes (FileLock on
// "<file>.write.lock", waited for a few seconds at most), and a
// replacement's temporary file has a name of its own (PrivateFile). A
// remembered login is saved together (setLoginValues): its flag
// ("save_login_singleaccount_password") reads 0 while its entries change and
// is set with the last of them, so that no start fills one account's name
// with another's password.
//
// What was moved aside, or kept out, is logged and told through notice(),
// after the lock is let go, for the dialog the user acted in.
//
// Threads: GUI thread only.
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
    // Tests only: with the faults for every call on the secrets file, on the
    // copy of the settings file and on the settings file made new.
    UserSettingManager(const QString &settingsFile, PrivateFile::Faults faults, QObject *parent = nullptr);
    ~UserSettingManager() override;

    UserSettingManager(const UserSettingManager &) = delete;
    UserSettingManager &operator=(const UserSettingManager &) = delete;

    // Merges by account id: an unknown account is appended, a known one takes
    // the given name (logged when it differs), delay type and delay.
    void setUserOrderInsertOption(const QList<OrderInsertOption> &options);

    // A remembered login entry (any setting of the file, of any type). The
    // secret ones are deciphered; one that does not decipher (a lost key) or
    // that an older client left and that is neither enciphered nor in clear
    // gives the default (logged).
    QVariant loginValue(const QString &name, const QVariant &defaultValue = QVariant());
    // setLoginValues of the one entry.
    bool setLoginValue(const QString &name, const QVariant &value);
    // Stores the entries together, the secret ones enciphered, or none of
    // them: false (logged) when nothing was stored: a secret that cannot be
    // enciphered (no usable key), a file that cannot be written, the lock
    // not had, or secrets an older client left that cannot be taken out of
    // the settings file. An empty secret leaves a stored one that cannot be
    // read as it is.
    bool setLoginValues(const QVariantMap &values);
    // Whether a value of the name is stored.
    bool contains(const QString &name);
    static bool isSecretValue(const QString &name);

    // The settings file, the secrets file and the key file of the cipher.
    QString fileName() const;
    QString secretsFileName() const;
    QString keyFileName() const;
    // The lock file of every read-modify-write of them.
    QString lockFileName() const;

    // Tests only: how long a call waits for another process's lock.
    int lockWaitMs = 5000;

    QList<OrderInsertOption> orderInsertOptions;

signals:
    // What the user should know of the files (a file moved aside, a secret
    // kept out), naming them; emitted by the call that found it, after it.
    void notice(const QString &text);

private:
    class Access;
    struct Stored;

    // The files as they stand, read under the access's lock.
    Stored readStored(Access *access);
    UserSettingSecrets::Values readSecrets(Access *access, bool *writable);
    bool takeOlderSecrets(Access *access, Stored *stored);
    // Each returns why it could not be done; empty when it was.
    QString keepSettingsCopy();
    QString judgeOlderSecrets(const QVariantMap &older, UserSettingSecrets::Values *values, QStringList *keptOut);
    // Why Qt cannot write the settings file with the values; empty when it can.
    QString settingsUnwritable(const QVariantMap &values);
    bool storeValues(const Stored &stored, const QVariantMap &values, const QString &names);
    bool writeSecrets(const UserSettingSecrets::Values &values, QString *error);
    // Whether a write that failed (with the error) left the file as written.
    bool secretsStandAs(const UserSettingSecrets::Values &values, const QString &error) const;
    // The secret as stored; none when none is, or it cannot be read (logged).
    std::optional<QString> secretRead(const Stored &stored, const QString &name);
    bool refused(const QString &names, const QString &why) const;
    bool syncSettings();
    // QSettings::sync, a version it writes stamped later than the last.
    void syncQt();
    PrivateFile secretsFile() const;
    PrivateFile settingsFile() const;

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<SecretCipher> m_cipher;
    PrivateFile::Faults m_faults;
    // The settings file's bytes last copied, and where: a copy not taken
    // further (a file that could not be written) is not made again.
    QByteArray m_copied;
    QString m_copy;
};
