#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;
class SecretCipher;

// The user's own settings: the login dialogs' remembered entries, kept in a
// per-user INI file (organisation "FuturesVorbek" in the user's configuration
// folder, in UserSettingsFormat), and the per-account order-insert options
// the order confirmation dialog remembers until the client ends (never
// stored).
//
// The remembered login password and authentication code never reach the file
// in clear: loginValue/setLoginValue encipher them (SecretCipher) under a
// random per-user key kept beside the settings file, readable by the owner
// only. They are judged by the bytes the file holds (UserSettingsFormat hands
// them out as such), never by what Qt's reading of an INI value would make of
// them. Dialogs therefore read and write the remembered login entries through
// loginValue/setLoginValue, not through `settings` directly.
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
    // (the key file lies beside it either way).
    explicit UserSettingManager(const QString &settingsFile = QString(), QObject *parent = nullptr);
    ~UserSettingManager() override;

    UserSettingManager(const UserSettingManager &) = delete;
    UserSettingManager &operator=(const UserSettingManager &) = delete;

    // Merges by account id: an unknown account is appended, a known one takes
    // the given name (logged when it differs), delay type and delay.
    void setUserOrderInsertOption(const QList<OrderInsertOption> &options);

    // A remembered login entry. The secret ones are deciphered; one found in
    // clear (written around this class) or in an older client's form is
    // returned and stored again in the current form. An entry that cannot be
    // deciphered, or that has the shape of an enciphered one with a damaged
    // prefix (SecretCipher::looksDamaged), gives the default and stays in
    // the file byte for byte (logged).
    QVariant loginValue(const QString &name, const QVariant &defaultValue = QVariant());
    // Stores at once; the secret entries enciphered. A secret that cannot be
    // enciphered (no usable key) is not stored at all and false is returned.
    // An empty secret leaves a stored one that cannot be read as it is.
    bool setLoginValue(const QString &name, const QVariant &value);
    static bool isSecretValue(const QString &name);

    // The key file of the cipher: the settings file's name with ".key".
    QString keyFileName() const;

    QList<OrderInsertOption> orderInsertOptions;
    QSettings *settings;

private:
    enum class StoredSecret { Current, Older, Clear, DamagedPrefix, Undecipherable };

    // The bytes of a secret as the file holds them, or as it would hold a
    // value set through `settings` and not yet read back.
    QByteArray storedSecret(const QString &name) const;
    StoredSecret readSecret(const QByteArray &stored, QString *plain);
    void syncSettings();

    std::unique_ptr<SecretCipher> m_cipher;
};
