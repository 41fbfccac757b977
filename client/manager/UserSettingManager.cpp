#include "manager/UserSettingManager.h"

#include "manager/UserSettingSecret.h"
#include "platform/FileLock.h"
#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/QtIniLock.h"
#include "util/QtIniText.h"
#include "util/SecretCipher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimeZone>

#include <easylogging++.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

UserSettingManager *g_userSettingManager = nullptr;

const char *const kOrganisation = "FuturesVorbek";
// A secrets file is a few lines; anything larger is not one.
constexpr qint64 kMaxSecretsBytes = 64 * 1024;
// Far beyond any settings file of the login dialogs.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

const char *const kSecretNames[] = {UserSettingManager::kLoginPassword, UserSettingManager::kLoginAuthCode};

// Qt's writer fails (it crashes) on a time whose zone its reading could not
// make out, from a damaged "@DateTime(…)".
bool writableByQt(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        return time.timeSpec() != Qt::TimeZone || time.timeZone().isValid();
    }
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        return std::all_of(items.cbegin(), items.cend(), writableByQt);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap items = value.toMap();
        return std::all_of(items.cbegin(), items.cend(), writableByQt);
    }
    default:
        return true;
    }
}

// The path Qt gives the settings: the user's in its configuration folder,
// or the one given.
QString settingsPathOf(const QString &given)
{
    if (!given.isEmpty())
        return QSettings(given, QSettings::IniFormat).fileName();
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganisation)).fileName();
}

// A value Qt read that stands in the secrets file's one form, as its bytes.
bool storedForm(const QVariant &value, QByteArray *stored)
{
    if (value.userType() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    const QByteArray bytes = text.toLatin1();
    if (QString::fromLatin1(bytes) != text || !UserSettingSecrets::isStorable(bytes))
        return false;
    *stored = bytes;
    return true;
}

qint64 modifiedMsOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

void stampLaterThan(const QString &path, qint64 before)
{
    if (before < 0 || modifiedMsOf(path) > before)
        return;
    const qint64 later = before + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(later / 1000), long(later % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Replaces the file with the text; also true when only forcing the folder to
// disk failed and the file is the new one (logged).
bool replaced(PrivateFile file, const QByteArray &text, QString *error)
{
    if (file.replace(text, error))
        return true;
    QByteArray stands;
    QString unused;
    if (file.read(&stands, &unused) != PrivateFile::Read::Found || stands != text)
        return false;
    LOG(ERROR) << QStringLiteral("文件%1已写入，但未能确保写入磁盘:%2").arg(file.path(), *error);
    return true;
}

} // namespace

const char *const UserSettingManager::kLoginBrokerId = "login_Brokerid";
const char *const UserSettingManager::kLoginSingleAccountBrokerId = "login_SingleAccount_Brokerid";
const char *const UserSettingManager::kSaveLoginSingleAccountPassword = "save_login_singleaccount_password";
const char *const UserSettingManager::kLoginAccount = "login_account";
const char *const UserSettingManager::kLoginPassword = "login_password_1";
const char *const UserSettingManager::kLoginAppId = "login_appid";
const char *const UserSettingManager::kLoginAuthCode = "login_authcode";
const char *const UserSettingManager::kLoginProductInfo = "login_productInfo";

UserSettingManager *UserSettingManager::instance()
{
    if (!g_userSettingManager) {
        g_userSettingManager = new UserSettingManager;
        GuiThreadAffinity::adopt(g_userSettingManager);
        ExitOrder::registerTeardown(ExitOrder::UserSettingManagerPlace,
                                    &UserSettingManager::releaseInstance);
    }
    return g_userSettingManager;
}

void UserSettingManager::releaseInstance()
{
    delete g_userSettingManager;
    g_userSettingManager = nullptr;
}

UserSettingManager::UserSettingManager(const QString &settingsFile, QObject *parent)
    : UserSettingManager(settingsFile, PrivateFile::Faults(), parent)
{
}

UserSettingManager::UserSettingManager(const QString &settingsFile, PrivateFile::Faults faults, QObject *parent)
    : QObject(parent)
    , m_fileName(settingsPathOf(settingsFile))
    , m_faults(std::move(faults))
{
    m_cipher = std::make_unique<SecretCipher>(keyFileName());
    m_copies = std::make_unique<UserSettingCopies>(m_cipher.get(), m_faults);
}

UserSettingManager::~UserSettingManager() = default;

void UserSettingManager::setUserOrderInsertOption(const QList<OrderInsertOption> &options)
{
    for (const OrderInsertOption &option : options) {
        auto stored = std::find_if(orderInsertOptions.begin(), orderInsertOptions.end(),
                                   [&option](const OrderInsertOption &candidate) {
                                       return candidate.accountId == option.accountId;
                                   });
        if (stored == orderInsertOptions.end()) {
            orderInsertOptions.append(option);
            continue;
        }
        if (stored->accountName != option.accountName) {
            LOG(ERROR) << QStringLiteral("原有的orderinsertoption的accountname：%1与现有的：%2不匹配！")
                                  .arg(stored->accountName, option.accountName);
            stored->accountName = option.accountName;
        }
        stored->delay = option.delay;
        stored->delayType = option.delayType;
    }
}

bool UserSettingManager::isSecretValue(const QString &name)
{
    return name == QLatin1String(kLoginPassword) || name == QLatin1String(kLoginAuthCode);
}

QString UserSettingManager::fileName() const
{
    return m_fileName;
}

QString UserSettingManager::secretsFileName() const
{
    return fileName() + QStringLiteral(".secrets");
}

QString UserSettingManager::keyFileName() const
{
    return fileName() + QStringLiteral(".key");
}

QString UserSettingManager::lockFileName() const
{
    return fileName() + QStringLiteral(".write.lock");
}

PrivateFile UserSettingManager::secretsFile() const
{
    return PrivateFile(secretsFileName(), kMaxSecretsBytes, m_faults);
}

PrivateFile UserSettingManager::settingsFile() const
{
    // Qt reads and writes the file a link names, and so is it here.
    const QFileInfo info(fileName());
    const QString target = info.isSymLink() ? info.canonicalFilePath() : QString();
    return PrivateFile(target.isEmpty() ? fileName() : target, kMaxSettingsBytes, m_faults);
}

// One call's hold on the files: both locks while it lasts (ours, then Qt's
// of the settings file, within one wait), and what the user is to be told,
// told once the locks are let go (a box the notice opens must not keep other
// processes waiting).
class UserSettingManager::Access
{
public:
    Access(UserSettingManager *manager, int waitMs)
        : m_manager(manager)
        , m_lock(std::make_unique<FileLock>())
        , m_qtLock(std::make_unique<QtIniLock>(manager->fileName()))
    {
        const auto start = std::chrono::steady_clock::now();
        const QString path = manager->lockFileName();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        switch (m_lock->lockWithin(path, waitMs, &error)) {
        case FileLock::Result::Locked:
            break;
        case FileLock::Result::HeldElsewhere:
            m_error = heldText(path, waitMs);
            return;
        case FileLock::Result::Failed:
            m_error = QStringLiteral("锁文件%1无法锁定:%2").arg(path, error);
            return;
        }
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        switch (m_qtLock->lockWithin(std::max(0, waitMs - int(spent.count())), &error)) {
        case QtIniLock::Result::Locked:
            m_locked = true;
            break;
        case QtIniLock::Result::HeldElsewhere:
            m_error = heldText(m_qtLock->path(), waitMs);
            break;
        case QtIniLock::Result::Failed:
            m_error = error;
            break;
        }
    }
    ~Access()
    {
        m_qtLock.reset();
        m_lock.reset();
        for (const QString &text : qAsConst(m_notices))
            emit m_manager->notice(text);
    }
    Access(const Access &) = delete;
    Access &operator=(const Access &) = delete;

    bool locked() const { return m_locked; }
    QString error() const { return m_error; }
    // Logged now, told after.
    void notify(const QString &text)
    {
        LOG(ERROR) << text;
        m_notices << text;
    }

private:
    static QString heldText(const QString &path, int waitMs)
    {
        return QStringLiteral("另一个程序正在写入用户设置（%1），%2毫秒内未结束").arg(path).arg(waitMs);
    }

    UserSettingManager *m_manager;
    std::unique_ptr<FileLock> m_lock;
    std::unique_ptr<QtIniLock> m_qtLock;
    bool m_locked = false;
    QString m_error;
    QStringList m_notices;
};

struct UserSettingManager::Stored
{
    // The settings file as Qt reads it, an older client's secrets included,
    // and its bytes.
    QVariantMap settings;
    QByteArray settingsText;
    // Why a settings file that is there cannot be read; empty when it can.
    QString settingsUnreadable;
    // The secrets file: whether it is there, its bytes, what Qt reads of them.
    PrivateFile::Read secretsFound = PrivateFile::Read::Missing;
    QByteArray secretsText;
    QString secretsError;
    UserSettingSecrets::Read secrets;
    // The secrets in the one form, once judged under the locks: what a
    // write of the secrets file starts from.
    UserSettingSecrets::Values values;
    // False while the secrets file holds what could neither be read nor
    // kept aside: written over, its bytes would be lost.
    bool secretsWritable = true;
    // Secrets an older client left in the settings file, as Qt reads them.
    QVariantMap older;
};

UserSettingManager::Stored UserSettingManager::readForCall()
{
    Stored stored = readStored();
    if (!needsTidy(stored))
        return stored;
    // Never waited for: a read goes on with what stands, and the work is
    // left for a later call.
    Access access(this, 0);
    if (!access.locked())
        return stored;
    stored = readStored();
    tidy(&access, &stored);
    return stored;
}

UserSettingManager::Stored UserSettingManager::readStored()
{
    Stored stored;
    QString error;
    const PrivateFile::Read settingsFound = settingsFile().read(&stored.settingsText, &error);
    QtIniText::Read byQt;
    if (settingsFound == PrivateFile::Read::Found && QtIniText::read(stored.settingsText, &byQt, &error))
        stored.settings = byQt.settings;
    else if (settingsFound != PrivateFile::Read::Missing && QFileInfo(fileName()).exists())
        stored.settingsUnreadable = error;
    for (const char *name : kSecretNames) {
        if (stored.settings.contains(QLatin1String(name)))
            stored.older.insert(QLatin1String(name), stored.settings.value(QLatin1String(name)));
    }
    PrivateFile secrets = secretsFile();
    bool narrowed = false;
    stored.secretsFound = secrets.readOwnerOnly(&stored.secretsText, &stored.secretsError, &narrowed);
    if (narrowed)
        LOG(ERROR) << QStringLiteral("保存密码的文件%1可被其他用户读取，已改为仅所有者可读写").arg(secrets.path());
    if (stored.secretsFound == PrivateFile::Read::Found
        && !UserSettingSecrets::read(stored.secretsText, &stored.secrets, &stored.secretsError))
        stored.secretsFound = PrivateFile::Read::Unreadable;
    return stored;
}

bool UserSettingManager::needsTidy(const Stored &stored) const
{
    if (!stored.older.isEmpty() || stored.secretsFound == PrivateFile::Read::Unreadable)
        return true;
    if (stored.secretsFound == PrivateFile::Read::Missing)
        return false;
    UserSettingSecrets::Values values;
    for (auto it = stored.secrets.secrets.cbegin(); it != stored.secrets.secrets.cend(); ++it) {
        if (!storedForm(it.value(), &values[it.key()]))
            return true;
    }
    QByteArray text;
    QString error;
    return !stored.secrets.whole || !UserSettingSecrets::text(values, stored.secrets, &text, &error)
           || text != stored.secretsText;
}

void UserSettingManager::tidy(Access *access, Stored *stored)
{
    tidySecrets(access, stored);
    if (!stored->older.isEmpty())
        takeOlderSecrets(access, stored);
}

void UserSettingManager::tidySecrets(Access *access, Stored *stored)
{
    PrivateFile file = secretsFile();
    if (stored->secretsFound == PrivateFile::Read::Unreadable) {
        // Never read in part nor written over: repaired by hand, it may read again.
        QString aside;
        QString asideError;
        if (!file.moveAside(&aside, &asideError)) {
            stored->secretsWritable = false;
            access->notify(QStringLiteral("保存密码的文件%1无法读取（%2），也无法移开（%3），其中的密码和认证码按未保存处理，"
                                          "移开之前不保存密码和认证码")
                               .arg(file.path(), stored->secretsError, asideError));
            return;
        }
        access->notify(QStringLiteral("保存密码的文件%1无法读取（%2），已整个移至%3，其中的密码和认证码按未保存处理")
                           .arg(file.path(), stored->secretsError, aside));
        stored->secretsFound = PrivateFile::Read::Missing;
        stored->secrets = UserSettingSecrets::Read();
        return;
    }
    QStringList kept;
    for (auto it = stored->secrets.secrets.cbegin(); it != stored->secrets.secrets.cend(); ++it) {
        QByteArray value;
        QString plain;
        // One of the cipher's form stays as it is, read by a key or not.
        const Judged judged =
            storedForm(it.value(), &value) ? Judged::Kept : judgeSecret(it.key(), it.value(), &value, &plain);
        if (judged == Judged::Neither)
            kept << it.key();
        else if (judged == Judged::NoKey)
            stored->secretsWritable = false;
        else
            stored->values.insert(it.key(), value);
    }
    if (stored->secretsFound == PrivateFile::Read::Missing || !stored->secretsWritable)
        return;
    if (!kept.isEmpty() || !stored->secrets.whole) {
        const QString what = kept.isEmpty()
                                 ? QStringLiteral("有读不出设置的行")
                                 : QStringLiteral("中的%1既无法解密也不像明文，按未保存处理").arg(kept.join(QLatin1Char(',')));
        QString aside;
        QString error;
        if (!file.keepCopy(stored->secretsText, QStringLiteral("damaged"), &aside, &error)) {
            stored->secretsWritable = false;
            access->notify(QStringLiteral("保存密码的文件%1%2；原文件无法另存（%3），保留不动，另存之前不保存密码和认证码")
                               .arg(file.path(), what, error));
            return;
        }
        access->notify(QStringLiteral("保存密码的文件%1%2；原文件已整个另存为%3").arg(file.path(), what, aside));
    }
    QByteArray text;
    QString error;
    if (UserSettingSecrets::text(stored->values, stored->secrets, &text, &error) && text == stored->secretsText)
        return;
    if (!writeSecrets(*stored, stored->values, &error)) {
        LOG(ERROR) << QStringLiteral("保存密码的文件%1未能改写为本程序写入的格式:%2").arg(file.path(), error);
        return;
    }
    for (const QString &name : qAsConst(kept))
        stored->secrets.secrets.remove(name);
    for (auto it = stored->values.cbegin(); it != stored->values.cend(); ++it)
        stored->secrets.secrets.insert(it.key(), QString::fromLatin1(it.value()));
}

UserSettingManager::Judged UserSettingManager::judgeSecret(const QString &name, const QVariant &value,
                                                           QByteArray *stored, QString *plain)
{
    switch (UserSettingSecret::judge(value, *m_cipher, plain)) {
    case UserSettingSecret::Stored::Neither:
        return Judged::Neither;
    case UserSettingSecret::Stored::Current:
        // Moved as it stands when it is in the form the cipher writes.
        if (storedForm(value, stored))
            return Judged::Kept;
        LOG(INFO) << QStringLiteral("用户设置%1已改为本程序写入的格式保存").arg(name);
        break;
    case UserSettingSecret::Stored::Older:
        LOG(INFO) << QStringLiteral("用户设置%1已改为新的加密方式保存").arg(name);
        break;
    case UserSettingSecret::Stored::Clear:
        if (!plain->isEmpty())
            LOG(INFO) << QStringLiteral("用户设置%1以明文保存，已改为加密保存").arg(name);
        break;
    }
    *stored = plain->isEmpty() ? QByteArray() : m_cipher->encipher(*plain).toLatin1();
    if (!plain->isEmpty() && stored->isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置%1无法加密，按原样留在文件中").arg(name);
        return Judged::NoKey;
    }
    return Judged::Kept;
}

bool UserSettingManager::takeOlderSecrets(Access *access, Stored *stored)
{
    QVariantMap remaining = stored->settings;
    for (auto it = stored->older.cbegin(); it != stored->older.cend(); ++it)
        remaining.remove(it.key());
    QString why = stored->secretsWritable ? settingsUnwritable(remaining)
                                          : QStringLiteral("%1无法改写").arg(secretsFileName());
    if (why.isEmpty())
        why = m_copies->keep(settingsFile(), stored->settingsText);
    UserSettingSecrets::Values values = stored->values;
    QStringList keptOut;
    QMap<QString, QString> plains;
    if (why.isEmpty())
        why = judgeOlderSecrets(stored->older, &values, &keptOut, &plains);
    if (why.isEmpty())
        why = moveOlderSecrets(stored, values, plains);
    if (!why.isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置文件%1中记住的密码和认证码未能移出（%2），移出之前不保存任何设置")
                              .arg(fileName(), why);
        return false;
    }
    for (const QString &name : qAsConst(keptOut)) {
        access->notify(QStringLiteral("用户设置文件%1中旧版本记住的%2既无法解密也不像明文，未取用，按未保存处理；"
                                      "原文件的完整副本在%3")
                           .arg(fileName(), name, m_copies->current()));
    }
    LOG(INFO) << QStringLiteral("用户设置文件%1中记住的密码和认证码已移至%2，原文件的完整副本在%3")
                     .arg(fileName(), secretsFileName(), m_copies->current());
    m_copies->settle();
    return true;
}

QString UserSettingManager::judgeOlderSecrets(const QVariantMap &older, UserSettingSecrets::Values *values,
                                              QStringList *keptOut, QMap<QString, QString> *plains)
{
    for (auto it = older.cbegin(); it != older.cend(); ++it) {
        QByteArray stored;
        QString plain;
        switch (judgeSecret(it.key(), it.value(), &stored, &plain)) {
        case Judged::Kept:
            values->insert(it.key(), stored);
            plains->insert(it.key(), plain);
            break;
        case Judged::Neither:
            // Newer than the secrets file's, and no secret: none remembered.
            values->remove(it.key());
            *keptOut << it.key();
            break;
        case Judged::NoKey:
            return QStringLiteral("%1无法加密").arg(it.key());
        }
    }
    return QString();
}

QString UserSettingManager::moveOlderSecrets(Stored *stored, const UserSettingSecrets::Values &values,
                                             const QMap<QString, QString> &plains)
{
    QString error;
    if (!writeSecrets(*stored, values, &error))
        return QStringLiteral("%1无法写入:%2").arg(secretsFileName(), error);
    // Taken out of the settings file only once the secrets file, read
    // back, holds each of them.
    QByteArray text;
    UserSettingSecrets::Read read;
    if (secretsFile().read(&text, &error) != PrivateFile::Read::Found || !UserSettingSecrets::read(text, &read, &error))
        return QStringLiteral("%1写入后无法读回:%2").arg(secretsFileName(), error);
    for (auto it = plains.cbegin(); it != plains.cend(); ++it) {
        QByteArray bytes;
        QString plain;
        if (!storedForm(read.secrets.value(it.key()), &bytes)
            || (!bytes.isEmpty() && !m_cipher->decipher(QString::fromLatin1(bytes), &plain)) || plain != it.value())
            return QStringLiteral("%1写入后读回的%2与写入的不符").arg(secretsFileName(), it.key());
    }
    if (!writeSettings(stored, QVariantMap(), stored->older.keys(), &error))
        return QStringLiteral("%1无法写入:%2").arg(fileName(), error);
    stored->values = values;
    stored->secrets = read;
    stored->older.clear();
    return QString();
}

std::optional<QString> UserSettingManager::secretRead(const Stored &stored, const QString &name)
{
    QString plain;
    if (stored.older.contains(name)) {
        if (UserSettingSecret::judge(stored.older.value(name), *m_cipher, &plain)
            != UserSettingSecret::Stored::Neither)
            return plain;
        LOG(ERROR) << QStringLiteral("用户设置文件%1中旧版本记住的%2既无法解密也不像明文，按未保存处理")
                          .arg(fileName(), name);
        return std::nullopt;
    }
    const auto found = stored.secrets.secrets.constFind(name);
    if (found == stored.secrets.secrets.cend())
        return std::nullopt;
    QByteArray bytes;
    if (storedForm(*found, &bytes)) {
        if (bytes.isEmpty() || m_cipher->decipher(QString::fromLatin1(bytes), &plain))
            return plain;
        tellOnce(QStringLiteral("用户设置%1无法解密，按未保存处理").arg(name));
        return std::nullopt;
    }
    if (UserSettingSecret::judge(*found, *m_cipher, &plain) != UserSettingSecret::Stored::Neither)
        return plain;
    LOG(ERROR) << QStringLiteral("保存密码的文件%1中的%2既无法解密也不像明文，按未保存处理").arg(secretsFileName(), name);
    return std::nullopt;
}

bool UserSettingManager::contains(const QString &name)
{
    const Stored stored = readForCall();
    if (!isSecretValue(name))
        return stored.settings.contains(name);
    return stored.older.contains(name) || stored.secrets.secrets.contains(name);
}

QVariant UserSettingManager::loginValue(const QString &name, const QVariant &defaultValue)
{
    const Stored stored = readForCall();
    if (!stored.settingsUnreadable.isEmpty())
        tellOnce(QStringLiteral("用户设置文件%1无法读取（%2），按没有设置处理").arg(fileName(), stored.settingsUnreadable));
    if (!isSecretValue(name))
        return stored.settings.value(name, defaultValue);
    const std::optional<QString> plain = secretRead(stored, name);
    return plain ? QVariant(*plain) : defaultValue;
}

bool UserSettingManager::setLoginValue(const QString &name, const QVariant &value)
{
    return setLoginValues({{name, value}});
}

bool UserSettingManager::setLoginValues(const QVariantMap &values, const QStringList &forgotten)
{
    const QString names = (values.keys() + forgotten).join(QLatin1Char(','));
    Access access(this, lockWaitMs);
    if (!access.locked())
        return refused(names, access.error());
    m_copies->tidyBeside(settingsFile(), secretsFile());
    Stored stored = readStored();
    tidy(&access, &stored);
    if (!stored.settingsUnreadable.isEmpty())
        return refused(names, QStringLiteral("用户设置文件%1无法读取:%2").arg(fileName(), stored.settingsUnreadable));
    if (!stored.older.isEmpty())
        return refused(names, QStringLiteral("用户设置文件%1中记住的密码和认证码尚未移出").arg(fileName()));
    return storeValues(std::move(stored), values, forgotten, names);
}

bool UserSettingManager::storeValues(Stored stored, const QVariantMap &values, const QStringList &forgotten,
                                     const QString &names)
{
    QVariantMap settings;
    UserSettingSecrets::Values secrets = stored.values;
    bool secretsChanged = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!isSecretValue(it.key())) {
            settings.insert(it.key(), it.value());
            continue;
        }
        const QString plain = it.value().toString();
        const auto old = secrets.constFind(it.key());
        QString unused;
        if (plain.isEmpty() && old != secrets.cend() && !old->isEmpty()
            && !m_cipher->decipher(QString::fromLatin1(*old), &unused)) {
            // No secret entered stands for none remembered, not for
            // forgetting one no key reads now: it may read again (the key
            // put back).
            LOG(INFO) << QStringLiteral("用户设置%1保存的值无法读取，不以空值覆盖，原值保留").arg(it.key());
            continue;
        }
        const QByteArray enciphered = plain.isEmpty() ? QByteArray() : m_cipher->encipher(plain).toLatin1();
        if (!plain.isEmpty() && enciphered.isEmpty())
            return refused(names, QStringLiteral("%1无法加密").arg(it.key()));
        if (old == secrets.cend() || *old != enciphered) {
            secrets.insert(it.key(), enciphered);
            secretsChanged = true;
        }
    }
    for (const QString &name : forgotten) {
        if (isSecretValue(name) && secrets.remove(name) > 0)
            secretsChanged = true;
    }
    if (secretsChanged && !stored.secretsWritable)
        return refused(names, QStringLiteral("保存密码的文件%1无法改写").arg(secretsFileName()));
    QVariantMap all = stored.settings;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        all.insert(it.key(), it.value());
    const QString unwritable = settings.isEmpty() ? QString() : settingsUnwritable(all);
    if (!unwritable.isEmpty())
        return refused(names, unwritable);
    return storeTogether(&stored, settings, secretsChanged ? &secrets : nullptr, names);
}

bool UserSettingManager::storeTogether(Stored *stored, const QVariantMap &settings,
                                       const UserSettingSecrets::Values *secrets, const QString &names)
{
    // Entries of both files: the remembered login reads as none until the
    // last of them is stored, so that no start takes a part of it; a save
    // that fails puts back what stood before (or, should that fail too,
    // leaves none remembered).
    const QString flag = QLatin1String(kSaveLoginSingleAccountPassword);
    const QVariant flagBefore = stored->settings.value(flag);
    const bool flagCleared = secrets && !settings.isEmpty() && flagBefore.toInt() != 0;
    const auto restoreFlag = [&] {
        QString unused;
        writeSettings(stored, {{flag, flagBefore}}, QStringList(), &unused);
    };
    QString error;
    if (flagCleared && !writeSettings(stored, {{flag, 0}}, QStringList(), &error))
        return refused(names, QStringLiteral("%1无法写入:%2").arg(fileName(), error));
    if (secrets && !writeSecrets(*stored, *secrets, &error)) {
        if (flagCleared)
            restoreFlag();
        return refused(names, QStringLiteral("%1无法写入:%2").arg(secretsFileName(), error));
    }
    if (!settings.isEmpty() && !writeSettings(stored, settings, QStringList(), &error)) {
        QString unused;
        if (secrets && writeSecrets(*stored, stored->values, &unused) && flagCleared)
            restoreFlag();
        return refused(names, QStringLiteral("%1无法写入:%2").arg(fileName(), error));
    }
    return true;
}

QString UserSettingManager::settingsUnwritable(const QVariantMap &settings) const
{
    const QFileInfo info(fileName());
    if (info.exists() && !info.isWritable())
        return QStringLiteral("用户设置文件%1不可写").arg(fileName());
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        if (!writableByQt(it.value()))
            return QStringLiteral("%1的值是时区无法识别的时间，无法写入用户设置文件%2").arg(it.key(), fileName());
    }
    return QString();
}

bool UserSettingManager::refused(const QString &names, const QString &why) const
{
    LOG(ERROR) << QStringLiteral("用户设置%1未保存：%2").arg(names, why);
    return false;
}

void UserSettingManager::tellOnce(const QString &text)
{
    LOG(ERROR) << text;
    if (m_told.contains(text))
        return;
    m_told.insert(text);
    emit notice(text);
}

bool UserSettingManager::writeSettings(Stored *stored, const QVariantMap &set, const QStringList &removed,
                                       QString *error)
{
    QByteArray text;
    if (!QtIniText::rewrite(stored->settingsText, set, removed, &text, error))
        return false;
    PrivateFile file = settingsFile();
    // Qt (an older client) reads the file again only when its size or its
    // time (to the millisecond) changed since it last read it, and the
    // system stamps writes within a few milliseconds alike: every version
    // written here is stamped later than the one before it.
    const qint64 before = modifiedMsOf(file.path());
    if (!replaced(file, text, error))
        return false;
    stampLaterThan(file.path(), before);
    stored->settingsText = text;
    // As Qt reads what it wrote: a key removed with the keys below it.
    for (const QString &key : removed) {
        for (auto it = stored->settings.begin(); it != stored->settings.end();) {
            if (it.key() == key || it.key().startsWith(key + QLatin1Char('/')))
                it = stored->settings.erase(it);
            else
                ++it;
        }
    }
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        stored->settings.insert(it.key(), it.value());
    return true;
}

bool UserSettingManager::writeSecrets(const Stored &stored, const UserSettingSecrets::Values &values, QString *error)
{
    QByteArray text;
    return UserSettingSecrets::text(values, stored.secrets, &text, error) && replaced(secretsFile(), text, error);
}
