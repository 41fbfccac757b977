#pragma once

#include "manager/UserSettingCopies.h"
#include "manager/UserSettingSecrets.h"
#include "util/PrivateFile.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PostedCalls;
class SecretCipher;
class UserSettingAccess;
class UserSettingSaveThread;

// The user's own settings: the login dialogs' remembered entries, and the
// per-account order-insert options the order confirmation dialog remembers
// until the client ends (never stored).
//
// The entries are kept in a per-user INI file (organisation "FuturesVorbek"
// in the user's configuration folder) in Qt's own INI format (UTF-8): Qt's
// reader reads it and Qt's writer makes each new version of it (QtIniText),
// every type as Qt gives it, and the file is replaced whole (PrivateFile:
// owner-only from its first byte, forced to disk). The remembered login
// password and authentication code are not in it: they are kept in the
// secrets file beside it (the settings file's name with ".secrets"), read as
// Qt reads an INI file and written in one form (UserSettingSecrets),
// enciphered (SecretCipher) under a random per-user key in the key file
// beside it (".key"). A secret of the secrets file that is neither
// enciphered under the key nor a secret in clear (UserSettingSecret) is that
// secret's loss alone: the file as it stood is kept beside it, once for one
// damage ("….damaged-<time>"; a file of those bytes there stands for it),
// the user told once, the other secret read, and the file written in the one
// form; one of the cipher's form that no key reads now stays as it is (the
// key put back, it reads again). A secrets file that is no regular file, or
// cannot be read, is moved aside whole (never written through, no byte of it
// lost) and read as holding no secret. While the live file holds no secret
// and the login is to be remembered, the secrets of the newest set-aside
// file, when this version reads it whole, are taken back once (an earlier
// version set aside files this one reads). Forgetting the secrets reaches
// every copy and set-aside file beside the files, and the lines that may
// be a secret's that a hand changed (told when read).
//
// Older clients kept the secrets in the settings file (an older client run
// since may still write them there). Those are taken once, as Qt (that
// client) reads them: a whole owner-only copy of the settings file is kept
// beside it ("<file>.copy-<time>", one a run: a later taking's copy stands
// for the earlier), each is judged once (UserSettingSecret: deciphered,
// enciphered when in clear, kept out when neither), the secrets file takes
// them (they are newer than its own), and once the secrets file is read
// back holding them the settings file is written without them and no copy
// keeps one in clear. While they cannot be taken (a file that cannot be
// written), they are read where they are and nothing is saved. Nor is
// anything written while the settings file holds a time whose zone Qt's
// reading could not make out (a damaged "@DateTime(…)"): Qt's writer
// crashes on it.
//
// Several clients (of other data folders) share one user's files: a file is
// only ever replaced whole, so a read takes no lock and never waits; every
// read-modify-write holds a lock across processes (FileLock on
// "<file>.write.lock") and Qt's own lock of the settings file (QtIniLock,
// which an older client's writes take), both within one wait of a few
// seconds (UserSettingAccess), and a replacement's temporary file has a
// name of its own (PrivateFile). A read that finds work left (secrets to
// take, a file to set aside, a set-aside file's secrets to take back) does
// it only when both locks are free at once. A remembered login is saved
// together (setLoginValues): its flag ("save_login_singleaccount_password")
// reads 0 while its entries change and is set with the last of them, so
// that no start fills one account's name with another's password. Every
// save first removes what an earlier save of this client killed on the way
// left beside the files. A save the windows ask for runs on the settings'
// own thread (setLoginValuesLater): the window never waits for another
// process's locks.
//
// A file Qt's reader could not be handed this time (its folder in memory
// full, removed or unwritable: QtIniText) is no damage of the file: nothing
// is set aside, the user is told it could not be read this time, nothing
// that would write over it is saved, and the next read tries again.
//
// What was moved aside, or kept out, is logged and told through notice(),
// once a run for the same words, after the locks are let go, for the dialog
// the user acted in.
//
// Threads: reads, setLoginValuesLater and its answers on the GUI thread;
// setLoginValues on the settings' thread (or the caller's, when called
// directly), which emits the notices it finds there (a dialog's connection
// takes them to the GUI thread).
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
    // Stores the entries together, the secret ones enciphered, and forgets
    // the secrets named (whatever is stored of them), or does none of it:
    // false (logged) when nothing was stored: a secret that cannot be
    // enciphered (no usable key), a file that cannot be read or written, a
    // lock not had, or secrets an older client left that cannot be taken
    // out of the settings file. An empty secret leaves a stored one that
    // cannot be read as it is.
    // Forgetting reaches every copy and set-aside file beside the files too,
    // and the lines that may be a secret's (mayBeSecretName).
    bool setLoginValues(const QVariantMap &values, const QStringList &forgotten = QStringList());
    // setLoginValues on the settings' own thread, after the saves asked for
    // before; `answered` runs on this object's thread (the GUI thread) with
    // whether the values were stored, unless the receiver is gone by then.
    void setLoginValuesLater(const QVariantMap &values, const QStringList &forgotten, QObject *receiver,
                             std::function<void(bool stored)> answered);
    // Saves what was asked for, then ends the settings' thread (at exit).
    void stopSaves();
    // Whether a value of the name is stored.
    bool contains(const QString &name);
    static bool isSecretValue(const QString &name);

    // The settings file, the secrets file and the key file of the cipher.
    QString fileName() const;
    QString secretsFileName() const;
    QString keyFileName() const;
    // The lock file of every read-modify-write of them.
    QString lockFileName() const;

    // Tests only: how long a save waits for another process's locks, both
    // together.
    std::atomic<int> lockWaitMs{5000};

    QList<OrderInsertOption> orderInsertOptions;

signals:
    // What the user should know of the files (a file moved aside, a secret
    // kept out), naming them; emitted by the call that found it, after it.
    void notice(const QString &text);

private:
    struct Stored;
    enum class Judged {
        // In the one form (enciphered when it was in clear or of the older form).
        Kept,
        // Neither enciphered under the key nor a secret in clear.
        Neither,
        // In clear or of the older form, and no key to encipher it.
        NoKey,
    };

    // The files as they stand, read without a lock; then, when there is
    // work left and both locks are free at once, after the work.
    Stored readForCall();
    Stored readStored();
    // The set-aside secrets file whose secrets the live file may take back.
    QString takeBackCandidate(const Stored &stored);
    bool needsTidy(const Stored &stored) const;
    std::unique_ptr<UserSettingAccess> lockFiles(int waitMs);
    // Under the access's locks.
    void tidy(UserSettingAccess *access, Stored *stored);
    void tidySecrets(UserSettingAccess *access, Stored *stored);
    void moveSecretsAside(UserSettingAccess *access, Stored *stored);
    void takeBack(UserSettingAccess *access, Stored *stored);
    Judged judgeSecret(const QString &name, const QVariant &value, QByteArray *stored, QString *plain);
    bool takeOlderSecrets(UserSettingAccess *access, Stored *stored);
    // Each returns why it could not be done; empty when it was.
    QString judgeOlderSecrets(const QVariantMap &older, UserSettingSecrets::Values *values, QStringList *keptOut,
                              QMap<QString, QString> *plains);
    QString moveOlderSecrets(UserSettingAccess *access, Stored *stored, const UserSettingSecrets::Values &values,
                             const QMap<QString, QString> &plains);
    // Why Qt cannot write the settings file with the values; empty when it can.
    QString settingsUnwritable(const QVariantMap &values) const;
    bool storeValues(UserSettingAccess *access, Stored stored, const QVariantMap &values,
                     const QStringList &forgotten, const QString &names);
    // The settings to set and remove (none: no write) and the secrets (null:
    // none changed), without the keys dropped from the secrets file.
    bool storeTogether(UserSettingAccess *access, Stored *stored, const QVariantMap &settings,
                       const QStringList &removed, const UserSettingSecrets::Values *secrets,
                       const QStringList &dropped, const QString &names);
    // The settings file as Qt writes it again with the settings set and the
    // keys removed.
    bool writeSettings(UserSettingAccess *access, Stored *stored, const QVariantMap &set, const QStringList &removed,
                       QString *error);
    bool writeSecrets(const Stored &stored, const UserSettingSecrets::Values &values, const QStringList &dropped,
                      QString *error);
    // The secrets file's new text written, and read as it now stands.
    void secretsWritten(Stored *stored, const QByteArray &text);
    // The secret as stored; none when none is, or it cannot be read (logged).
    std::optional<QString> secretRead(const Stored &stored, const QString &name);
    // What the reads tell: files not read, lines not read.
    void tellReads(const Stored &stored);
    bool refused(const QString &names, const QString &why) const;
    // Told once in the run (every time logged).
    void tellOnce(const QString &text);
    void tellAfter(const QStringList &texts);
    bool firstTelling(const QString &text);
    PrivateFile secretsFile() const;
    PrivateFile settingsFile() const;

    QString m_fileName;
    std::unique_ptr<SecretCipher> m_cipher;
    PrivateFile::Faults m_faults;
    // Under the files' locks (UserSettingAccess holds m_state).
    std::unique_ptr<UserSettingCopies> m_copies;
    std::mutex m_state;
    std::mutex m_toldMutex;
    QSet<QString> m_told;
    std::unique_ptr<UserSettingSaveThread> m_saves;
    PostedCalls *m_answers = nullptr;
};
