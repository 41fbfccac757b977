#include "manager/UserSettingManager.h"

#include "manager/UserSettingSecret.h"
#include "manager/UserSettingSecretLines.h"
#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/SecretCipher.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QTimeZone>

#include <easylogging++.h>

#include <algorithm>
#include <utility>

namespace {

UserSettingManager *g_userSettingManager = nullptr;

const char *const kOrganisation = "FuturesVorbek";
// A secrets file is a few lines; anything larger is not one.
constexpr qint64 kMaxSecretsBytes = 64 * 1024;
// Far beyond any settings file of the login dialogs.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

using SecretLine = UserSettingSecretLines::Line;

void endLine(QByteArray *text)
{
    if (!text->isEmpty() && !text->endsWith('\n') && !text->endsWith('\r'))
        *text += '\n';
}

// The text with the lines of another text after it. A line that is the last
// of its name in the text already is not added again: it was moved before,
// and the settings file could not be written without it then.
QByteArray withLinesOf(QByteArray text, const QByteArray &other, const QVector<SecretLine> &lines)
{
    QHash<QString, QByteArray> lastValues;
    if (!lines.isEmpty()) {
        for (const SecretLine &line : UserSettingSecretLines::find(text))
            lastValues.insert(line.name, line.value);
    }
    for (const SecretLine &line : lines) {
        const auto last = lastValues.constFind(line.name);
        if (last != lastValues.cend() && *last == line.value)
            continue;
        endLine(&text);
        text += other.mid(line.begin, line.end - line.begin);
        lastValues.insert(line.name, line.value);
    }
    endLine(&text);
    return text;
}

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

struct UserSettingManager::Secrets
{
    QByteArray text;
    // Why the secrets file cannot be read; empty when it can (or is missing).
    QString fileError;
    QByteArray settingsText;
    QVector<SecretLine> inSettings;
};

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
    Secrets secrets = storedSecrets();
    moveSecretsOut(&secrets);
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

UserSettingManager::Secrets UserSettingManager::storedSecrets() const
{
    Secrets secrets;
    QByteArray fileText;
    if (secretsFile().read(&fileText, &secrets.fileError) != PrivateFile::Read::Unreadable)
        secrets.fileError.clear();
    QString unused;
    if (settingsFile().read(&secrets.settingsText, &unused) == PrivateFile::Read::Found)
        secrets.inSettings = UserSettingSecretLines::find(secrets.settingsText);
    secrets.text = withLinesOf(fileText, secrets.settingsText, secrets.inSettings);
    return secrets;
}

bool UserSettingManager::contains(const QString &name) const
{
    if (!isSecretValue(name))
        return m_settings->contains(name);
    return UserSettingSecretLines::last(storedSecrets().text, name).has_value();
}

QVariant UserSettingManager::loginValue(const QString &name, const QVariant &defaultValue)
{
    if (!isSecretValue(name))
        return m_settings->value(name, defaultValue);
    const Secrets secrets = storedSecrets();
    if (!secrets.fileError.isEmpty())
        LOG(ERROR) << QStringLiteral("保存密码的文件%1无法读取:%2，其中的密码和认证码按未保存处理")
                              .arg(secretsFileName(), secrets.fileError);
    const auto stored = UserSettingSecretLines::last(secrets.text, name);
    if (!stored)
        return defaultValue;
    QString plain;
    switch (UserSettingSecret::read(stored->value, *m_cipher, &plain)) {
    case UserSettingSecret::Stored::Current:
        return plain;
    case UserSettingSecret::Stored::Older:
        if (store(secrets, name, plain))
            LOG(INFO) << QStringLiteral("用户设置%1已改为新的加密方式保存").arg(name);
        return plain;
    case UserSettingSecret::Stored::Clear:
        // Written in clear by hand or by an older client: kept out of the file from now on.
        if (!plain.isEmpty() && store(secrets, name, plain))
            LOG(INFO) << QStringLiteral("用户设置%1以明文保存，已改为加密保存").arg(name);
        return plain;
    case UserSettingSecret::Stored::Damaged:
        // Enciphered over as if it were clear text, the real secret would be
        // gone for good; kept, a repaired value still reads.
        LOG(ERROR) << QStringLiteral("用户设置%1像是已损坏的加密值，不当作明文，按未保存处理并保留原值").arg(name);
        return defaultValue;
    case UserSettingSecret::Stored::Undecipherable:
        LOG(ERROR) << QStringLiteral("用户设置%1无法解密，按未保存处理").arg(name);
        return defaultValue;
    }
    return defaultValue;
}

bool UserSettingManager::setLoginValue(const QString &name, const QVariant &value)
{
    return store(storedSecrets(), name, value);
}

bool UserSettingManager::store(Secrets secrets, const QString &name, const QVariant &value)
{
    if (!moveSecretsOut(&secrets))
        return refused(name);
    if (!isSecretValue(name)) {
        if (!writableByQt(value))
            return unwritable(name, name);
        // Qt writes the whole file again, each value as it read it.
        const QStringList keys = m_settings->allKeys();
        for (const QString &key : keys) {
            if (!writableByQt(m_settings->value(key)))
                return unwritable(name, key);
        }
        m_settings->setValue(name, value);
        return syncSettings();
    }
    const QString plain = value.toString();
    if (plain.isEmpty()) {
        // No secret entered stands for none remembered, not for forgetting
        // one no key reads now: that one may read again (a key put back, a
        // byte repaired).
        const auto stored = UserSettingSecretLines::last(secrets.text, name);
        QString unused;
        const UserSettingSecret::Stored kind =
            stored ? UserSettingSecret::read(stored->value, *m_cipher, &unused) : UserSettingSecret::Stored::Clear;
        if (!secrets.fileError.isEmpty() || kind == UserSettingSecret::Stored::Damaged
            || kind == UserSettingSecret::Stored::Undecipherable) {
            LOG(INFO) << QStringLiteral("用户设置%1保存的值无法读取，不以空值覆盖，原值保留").arg(name);
            return true;
        }
        const QByteArray none;
        return writeSecret(secrets, name, &none);
    }
    const QByteArray enciphered = m_cipher->encipher(plain).toLatin1();
    if (enciphered.isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置%1无法加密，未保存").arg(name);
        writeSecret(secrets, name, nullptr);
        return false;
    }
    return writeSecret(secrets, name, &enciphered);
}

bool UserSettingManager::refused(const QString &name) const
{
    LOG(ERROR) << QStringLiteral("用户设置%1未保存：用户设置文件%2中记住的密码和认证码尚未移出").arg(name, fileName());
    return false;
}

bool UserSettingManager::unwritable(const QString &name, const QString &key) const
{
    LOG(ERROR) << QStringLiteral("用户设置%1未保存：%2的值是时区无法识别的时间，无法写入用户设置文件%3")
                          .arg(name, key, fileName());
    return false;
}

bool UserSettingManager::replaceSecrets(const Secrets &secrets, const QByteArray &text, QString *error)
{
    PrivateFile file = secretsFile();
    // Its values may read again once repaired by hand: never written over.
    if (!secrets.fileError.isEmpty()) {
        QString aside;
        if (!file.moveAside(&aside, error))
            return false;
        LOG(ERROR) << QStringLiteral("保存密码的文件%1无法读取:%2，已移至%3").arg(file.path(), secrets.fileError, aside);
    }
    return file.replace(text, error);
}

bool UserSettingManager::writeSecret(const Secrets &secrets, const QString &name, const QByteArray *value)
{
    QVector<SecretLine> named = UserSettingSecretLines::find(secrets.text);
    named.erase(std::remove_if(named.begin(), named.end(), [&name](const SecretLine &line) { return line.name != name; }),
                named.end());
    if (named.isEmpty() && !value)
        return true;
    QByteArray text = UserSettingSecretLines::without(secrets.text, named);
    if (value) {
        endLine(&text);
        text += name.toLatin1() + '=' + *value + '\n';
    }
    QString error;
    if (!replaceSecrets(secrets, text, &error)) {
        LOG(ERROR) << QStringLiteral("用户设置%1无法写入%2:%3，未保存").arg(name, secretsFileName(), error);
        return false;
    }
    return true;
}

bool UserSettingManager::moveSecretsOut(Secrets *secrets)
{
    if (secrets->inSettings.isEmpty())
        return true;
    QString error;
    PrivateFile settings = settingsFile();
    const QByteArray settingsText = UserSettingSecretLines::without(secrets->settingsText, secrets->inSettings);
    if (!replaceSecrets(*secrets, secrets->text, &error))
        error = QStringLiteral("%1无法写入:%2").arg(secretsFileName(), error);
    else if (!settings.replace(settingsText, &error))
        error = QStringLiteral("%1无法写入:%2").arg(settings.path(), error);
    else
        error.clear();
    if (!error.isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置文件%1中记住的密码和认证码未能移出（%2），移出之前不保存任何设置")
                              .arg(fileName(), error);
        return false;
    }
    // As the files stand now: the secrets file holds the text whole, the
    // settings file none of them.
    secrets->fileError.clear();
    secrets->settingsText = settingsText;
    secrets->inSettings.clear();
    // Qt reads the file again: its reading of the lines taken out is gone.
    m_settings->sync();
    LOG(INFO) << QStringLiteral("用户设置文件%1中记住的密码和认证码已移至%2").arg(fileName(), secretsFileName());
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
    m_settings->sync();
    QFile::setPermissions(fileName(), QFile::ReadOwner | QFile::WriteOwner);
    // A format error is the reading's (a line of no setting), not the write's.
    if (m_settings->status() == QSettings::AccessError) {
        LOG(ERROR) << QStringLiteral("用户设置文件%1无法写入").arg(fileName());
        return false;
    }
    return true;
}
