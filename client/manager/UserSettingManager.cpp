#include "manager/UserSettingManager.h"

#include "manager/UserSettingSecret.h"
#include "platform/FileLock.h"
#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/SecretCipher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimeZone>

#include <easylogging++.h>

#include <algorithm>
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

// The kind of the copy of the settings file kept before an older client's
// secrets are taken out of it.
const char *const kCopyKind = "copy";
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
    , m_settings(settingsFile.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                                      QLatin1String(kOrganisation))
                                        : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat))
    , m_faults(std::move(faults))
{
    m_settings->setIniCodec("UTF-8");
    m_cipher = std::make_unique<SecretCipher>(keyFileName());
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
    return m_settings->fileName();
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
    // Qt writes the file a link names, and so is it read and written here.
    const QFileInfo info(fileName());
    const QString target = info.isSymLink() ? info.canonicalFilePath() : QString();
    return PrivateFile(target.isEmpty() ? fileName() : target, kMaxSettingsBytes, m_faults);
}

// One call's hold on the files: the lock across processes while it lasts,
// and what the user is to be told, told once the lock is let go (a box the
// notice opens must not keep other processes waiting).
class UserSettingManager::Access
{
public:
    explicit Access(UserSettingManager *manager)
        : m_manager(manager)
        , m_lock(std::make_unique<FileLock>())
    {
        const QString path = manager->lockFileName();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        switch (m_lock->lockWithin(path, manager->lockWaitMs, &error)) {
        case FileLock::Result::Locked:
            m_locked = true;
            break;
        case FileLock::Result::HeldElsewhere:
            m_error = QStringLiteral("另一个程序正在写入用户设置（%1），%2毫秒内未结束")
                          .arg(path)
                          .arg(manager->lockWaitMs);
            break;
        case FileLock::Result::Failed:
            m_error = QStringLiteral("锁文件%1无法锁定:%2").arg(path, error);
            break;
        }
    }
    ~Access()
    {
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
    UserSettingManager *m_manager;
    std::unique_ptr<FileLock> m_lock;
    bool m_locked = false;
    QString m_error;
    QStringList m_notices;
};

struct UserSettingManager::Stored
{
    UserSettingSecrets::Values secrets;
    // False while the secrets file could neither be read nor moved aside:
    // written over, its bytes would be lost.
    bool secretsWritable = true;
    // Secrets an older client left in the settings file that could not be
    // taken out of it, as Qt reads them.
    QVariantMap older;
};

UserSettingManager::Stored UserSettingManager::readStored(Access *access)
{
    Stored stored;
    // Qt reads the file again when another process changed it.
    syncQt();
    stored.secrets = readSecrets(access, &stored.secretsWritable);
    for (const char *name : kSecretNames) {
        if (m_settings->contains(QLatin1String(name)))
            stored.older.insert(QLatin1String(name), m_settings->value(QLatin1String(name)));
    }
    if (!stored.older.isEmpty())
        takeOlderSecrets(access, &stored);
    return stored;
}

UserSettingSecrets::Values UserSettingManager::readSecrets(Access *access, bool *writable)
{
    *writable = true;
    PrivateFile file = secretsFile();
    QByteArray text;
    QString error;
    bool narrowed = false;
    const PrivateFile::Read found = file.readOwnerOnly(&text, &error, &narrowed);
    if (narrowed)
        LOG(ERROR) << QStringLiteral("保存密码的文件%1可被其他用户读取，已改为仅所有者可读写").arg(file.path());
    if (found == PrivateFile::Read::Missing)
        return {};
    if (found == PrivateFile::Read::Found) {
        if (const std::optional<UserSettingSecrets::Values> values = UserSettingSecrets::read(text))
            return *values;
        error = QStringLiteral("不是本程序写入的格式");
    }
    // Never read in part nor written over: repaired by hand, it may read again.
    QString aside;
    QString asideError;
    if (!file.moveAside(&aside, &asideError)) {
        *writable = false;
        access->notify(QStringLiteral("保存密码的文件%1无法读取（%2），也无法移开（%3），其中的密码和认证码按未保存处理，"
                                      "移开之前不保存密码和认证码")
                           .arg(file.path(), error, asideError));
        return {};
    }
    access->notify(QStringLiteral("保存密码的文件%1无法读取（%2），已整个移至%3，其中的密码和认证码按未保存处理")
                       .arg(file.path(), error, aside));
    return {};
}

bool UserSettingManager::takeOlderSecrets(Access *access, Stored *stored)
{
    QString why = stored->secretsWritable ? settingsUnwritable(stored->older)
                                          : QStringLiteral("%1无法移开").arg(secretsFileName());
    if (why.isEmpty())
        why = keepSettingsCopy();
    UserSettingSecrets::Values values = stored->secrets;
    QStringList keptOut;
    if (why.isEmpty())
        why = judgeOlderSecrets(stored->older, &values, &keptOut);
    QString error;
    if (why.isEmpty() && !writeSecrets(values, &error) && !secretsStandAs(values, error))
        why = QStringLiteral("%1无法写入:%2").arg(secretsFileName(), error);
    if (why.isEmpty()) {
        for (auto it = stored->older.cbegin(); it != stored->older.cend(); ++it)
            m_settings->remove(it.key());
        if (!syncSettings())
            why = QStringLiteral("%1无法写入").arg(fileName());
    }
    if (!why.isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置文件%1中记住的密码和认证码未能移出（%2），移出之前不保存任何设置")
                              .arg(fileName(), why);
        return false;
    }
    for (const QString &name : qAsConst(keptOut)) {
        access->notify(QStringLiteral("用户设置文件%1中旧版本记住的%2既无法解密也不像明文，未取用，按未保存处理；"
                                      "原文件的完整副本在%3")
                           .arg(fileName(), name, m_copy));
    }
    stored->secrets = values;
    stored->older.clear();
    LOG(INFO) << QStringLiteral("用户设置文件%1中记住的密码和认证码已移至%2，原文件的完整副本在%3")
                     .arg(fileName(), secretsFileName(), m_copy);
    return true;
}

QString UserSettingManager::keepSettingsCopy()
{
    // The file as Qt read it and as the older client left it, whatever is
    // judged of it after.
    PrivateFile settings = settingsFile();
    QByteArray bytes;
    QString error;
    if (settings.read(&bytes, &error) != PrivateFile::Read::Found)
        return QStringLiteral("%1无法读取:%2").arg(settings.path(), error);
    if (bytes == m_copied)
        return QString();
    QString copy;
    if (!settings.keepCopy(bytes, QLatin1String(kCopyKind), &copy, &error))
        return QStringLiteral("%1的副本无法写入:%2").arg(settings.path(), error);
    m_copied = bytes;
    m_copy = copy;
    return QString();
}

QString UserSettingManager::judgeOlderSecrets(const QVariantMap &older, UserSettingSecrets::Values *values,
                                              QStringList *keptOut)
{
    for (auto it = older.cbegin(); it != older.cend(); ++it) {
        QString plain;
        switch (UserSettingSecret::judge(it.value(), *m_cipher, &plain)) {
        case UserSettingSecret::Stored::Current:
            // Moved as it stood when it is in the form the cipher writes.
            if (UserSettingSecrets::isStorable(it.value().toString().toLatin1())) {
                values->insert(it.key(), it.value().toString().toLatin1());
                continue;
            }
            break;
        case UserSettingSecret::Stored::Older:
            LOG(INFO) << QStringLiteral("用户设置%1已改为新的加密方式保存").arg(it.key());
            break;
        case UserSettingSecret::Stored::Clear:
            if (!plain.isEmpty())
                LOG(INFO) << QStringLiteral("用户设置%1以明文保存，已改为加密保存").arg(it.key());
            break;
        case UserSettingSecret::Stored::Neither:
            values->remove(it.key());
            *keptOut << it.key();
            continue;
        }
        const QByteArray enciphered = plain.isEmpty() ? QByteArray() : m_cipher->encipher(plain).toLatin1();
        if (!plain.isEmpty() && enciphered.isEmpty())
            return QStringLiteral("%1无法加密").arg(it.key());
        values->insert(it.key(), enciphered);
    }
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
    const auto found = stored.secrets.constFind(name);
    if (found == stored.secrets.cend())
        return std::nullopt;
    if (found->isEmpty())
        return QString();
    if (m_cipher->decipher(QString::fromLatin1(*found), &plain))
        return plain;
    LOG(ERROR) << QStringLiteral("用户设置%1无法解密，按未保存处理").arg(name);
    return std::nullopt;
}

bool UserSettingManager::contains(const QString &name)
{
    Access access(this);
    if (!isSecretValue(name)) {
        if (access.locked())
            syncQt();
        return m_settings->contains(name);
    }
    if (!access.locked()) {
        LOG(ERROR) << QStringLiteral("用户设置%1未读取：%2").arg(name, access.error());
        return false;
    }
    const Stored stored = readStored(&access);
    return stored.older.contains(name) || stored.secrets.contains(name);
}

QVariant UserSettingManager::loginValue(const QString &name, const QVariant &defaultValue)
{
    Access access(this);
    if (!isSecretValue(name)) {
        // What another process wrote meanwhile, unless it writes still.
        if (access.locked())
            syncQt();
        return m_settings->value(name, defaultValue);
    }
    if (!access.locked()) {
        LOG(ERROR) << QStringLiteral("用户设置%1未读取：%2").arg(name, access.error());
        return defaultValue;
    }
    const std::optional<QString> plain = secretRead(readStored(&access), name);
    return plain ? QVariant(*plain) : defaultValue;
}

bool UserSettingManager::setLoginValue(const QString &name, const QVariant &value)
{
    return setLoginValues({{name, value}});
}

bool UserSettingManager::setLoginValues(const QVariantMap &values)
{
    const QString names = QStringList(values.keys()).join(QLatin1Char(','));
    Access access(this);
    if (!access.locked())
        return refused(names, access.error());
    Stored stored = readStored(&access);
    if (!stored.older.isEmpty())
        return refused(names, QStringLiteral("用户设置文件%1中记住的密码和认证码尚未移出").arg(fileName()));
    return storeValues(stored, values, names);
}

bool UserSettingManager::storeValues(const Stored &stored, const QVariantMap &values, const QString &names)
{
    QVariantMap settings;
    UserSettingSecrets::Values secrets = stored.secrets;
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
    if (secretsChanged && !stored.secretsWritable)
        return refused(names, QStringLiteral("保存密码的文件%1无法移开").arg(secretsFileName()));
    const QString unwritable = settings.isEmpty() ? QString() : settingsUnwritable(settings);
    if (!unwritable.isEmpty())
        return refused(names, unwritable);
    // Entries of both files: the remembered login reads as none until the
    // last of them is stored, so that no start takes a part of it.
    const QString flag = QLatin1String(kSaveLoginSingleAccountPassword);
    const QVariant flagBefore = m_settings->value(flag);
    const bool flagCleared = secretsChanged && !settings.isEmpty() && flagBefore.toInt() != 0;
    if (flagCleared) {
        m_settings->setValue(flag, 0);
        if (!syncSettings())
            return refused(names, QStringLiteral("%1无法写入").arg(fileName()));
        if (!settings.contains(flag))
            settings.insert(flag, flagBefore);
    }
    QString error;
    if (secretsChanged && !writeSecrets(secrets, &error) && !secretsStandAs(secrets, error)) {
        if (flagCleared) {
            m_settings->setValue(flag, flagBefore);
            syncSettings();
        }
        return refused(names, QStringLiteral("%1无法写入:%2").arg(secretsFileName(), error));
    }
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        m_settings->setValue(it.key(), it.value());
    if (!settings.isEmpty() && !syncSettings())
        return refused(names, QStringLiteral("%1无法写入").arg(fileName()));
    return true;
}

QString UserSettingManager::settingsUnwritable(const QVariantMap &values)
{
    if (!m_settings->isWritable())
        return QStringLiteral("用户设置文件%1不可写").arg(fileName());
    // Qt writes the whole file again, each value as it read it.
    QVariantMap all = values;
    for (const QString &key : m_settings->allKeys()) {
        if (!all.contains(key))
            all.insert(key, m_settings->value(key));
    }
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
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

bool UserSettingManager::writeSecrets(const UserSettingSecrets::Values &values, QString *error)
{
    return secretsFile().replace(UserSettingSecrets::text(values), error);
}

bool UserSettingManager::secretsStandAs(const UserSettingSecrets::Values &values, const QString &error) const
{
    // Only forcing the folder to disk failed: the file is the new one.
    QByteArray text;
    QString unused;
    if (secretsFile().read(&text, &unused) != PrivateFile::Read::Found || text != UserSettingSecrets::text(values))
        return false;
    LOG(ERROR) << QStringLiteral("保存密码的文件%1已写入，但未能确保写入磁盘:%2").arg(secretsFileName(), error);
    return true;
}

bool UserSettingManager::syncSettings()
{
    // The file names the user's broker account: owner only from its first
    // byte, like the key. Qt keeps the permissions of a file it writes again.
    QString error;
    if (!QFileInfo::exists(fileName()) && !settingsFile().replace(QByteArray(), &error)) {
        LOG(ERROR) << QStringLiteral("用户设置文件%1无法创建:%2").arg(fileName(), error);
        return false;
    }
    syncQt();
    QFile::setPermissions(fileName(), QFile::ReadOwner | QFile::WriteOwner);
    // A format error is the reading's (a line of no setting), not the write's.
    if (m_settings->status() == QSettings::AccessError) {
        LOG(ERROR) << QStringLiteral("用户设置文件%1无法写入").arg(fileName());
        return false;
    }
    return true;
}

void UserSettingManager::syncQt()
{
    // Qt reads the file again only when its size or its time (to the
    // millisecond) changed since it last read or wrote it, and the system
    // stamps writes within a few milliseconds alike: a process that wrote a
    // value of the same length just before would go unseen, and its value
    // be written over with this process's old reading. Every version Qt
    // writes here (a new file, renamed over the old one) is stamped later
    // than the one before it.
    struct stat before {};
    const QByteArray path = QFile::encodeName(fileName());
    const bool existed = ::stat(path.constData(), &before) == 0;
    m_settings->sync();
    struct stat after {};
    if (!existed || ::stat(path.constData(), &after) != 0 || after.st_ino == before.st_ino)
        return;
    const auto ms = [](const timespec &time) { return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000; };
    if (ms(after.st_mtim) > ms(before.st_mtim))
        return;
    const qint64 later = ms(before.st_mtim) + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(later / 1000), long(later % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}
