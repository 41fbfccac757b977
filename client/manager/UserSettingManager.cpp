#include "manager/UserSettingManager.h"

#include "manager/UserSettingsFormat.h"
#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/IniValueText.h"
#include "util/SecretCipher.h"

#include <QFile>
#include <QSettings>

#include <easylogging++.h>

#include <algorithm>

namespace {

UserSettingManager *g_userSettingManager = nullptr;

const char *const kOrganisation = "FuturesVorbek";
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
    : QObject(parent)
    , settings(settingsFile.isEmpty()
                       ? new QSettings(UserSettingsFormat::format(), QSettings::UserScope,
                                       QLatin1String(kOrganisation))
                       : new QSettings(settingsFile, UserSettingsFormat::format()))
{
    m_cipher = std::make_unique<SecretCipher>(keyFileName());
}

UserSettingManager::~UserSettingManager()
{
    delete settings;
}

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

QVariant UserSettingManager::loginValue(const QString &name, const QVariant &defaultValue)
{
    if (!isSecretValue(name))
        return settings->value(name, defaultValue);
    if (!settings->contains(name))
        return defaultValue;
    QString plain;
    switch (readSecret(storedSecret(name), &plain)) {
    case StoredSecret::Current:
        return plain;
    case StoredSecret::Older:
        if (setLoginValue(name, plain))
            LOG(INFO) << QStringLiteral("用户设置%1已改为新的加密方式保存").arg(name);
        return plain;
    case StoredSecret::Clear:
        // Written in clear by hand or by an older client: kept out of the file from now on.
        if (!plain.isEmpty()) {
            LOG(INFO) << QStringLiteral("用户设置%1以明文保存，已改为加密保存").arg(name);
            setLoginValue(name, plain);
        }
        return plain;
    case StoredSecret::DamagedPrefix:
        // Enciphered over as if it were clear text, the real secret would be
        // gone for good; kept, a repaired prefix still reads it.
        LOG(ERROR) << QStringLiteral("用户设置%1像是前缀已损坏的加密值，不当作明文，按未保存处理并保留原值").arg(name);
        return defaultValue;
    case StoredSecret::Undecipherable:
        LOG(ERROR) << QStringLiteral("用户设置%1无法解密，按未保存处理").arg(name);
        return defaultValue;
    }
    return defaultValue;
}

bool UserSettingManager::setLoginValue(const QString &name, const QVariant &value)
{
    if (!isSecretValue(name)) {
        settings->setValue(name, value);
        syncSettings();
        return true;
    }
    const QString plain = value.toString();
    if (plain.isEmpty()) {
        // No secret entered stands for none remembered, not for forgetting
        // one no key reads now: that one may read again (a key put back, a
        // prefix repaired).
        QString unused;
        const StoredSecret stored = settings->contains(name) ? readSecret(storedSecret(name), &unused)
                                                             : StoredSecret::Clear;
        if (stored == StoredSecret::DamagedPrefix || stored == StoredSecret::Undecipherable) {
            LOG(INFO) << QStringLiteral("用户设置%1保存的值无法读取，不以空值覆盖，原值保留").arg(name);
            return true;
        }
        settings->setValue(name, QByteArray());
        syncSettings();
        return true;
    }
    const QString enciphered = m_cipher->encipher(plain);
    if (enciphered.isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置%1无法加密，未保存").arg(name);
        settings->remove(name);
        syncSettings();
        return false;
    }
    // As bytes: UserSettingsFormat writes them as they are, where any other
    // value takes quotes and escapes.
    settings->setValue(name, enciphered.toLatin1());
    syncSettings();
    return true;
}

QByteArray UserSettingManager::storedSecret(const QString &name) const
{
    const QVariant value = settings->value(name);
    return value.userType() == QMetaType::QByteArray ? value.toByteArray() : IniValueText::written(value);
}

UserSettingManager::StoredSecret UserSettingManager::readSecret(const QByteArray &stored, QString *plain)
{
    const QString text = UserSettingsFormat::secretText(stored);
    if (SecretCipher::isEnciphered(text)) {
        if (!m_cipher->decipher(text, plain))
            return StoredSecret::Undecipherable;
        return SecretCipher::isCurrentForm(text) ? StoredSecret::Current : StoredSecret::Older;
    }
    if (SecretCipher::looksDamaged(text))
        return StoredSecret::DamagedPrefix;
    *plain = IniValueText::read(stored).toString();
    return StoredSecret::Clear;
}

void UserSettingManager::syncSettings()
{
    // The file names the user's broker account: owner only, like the key.
    settings->sync();
    if (QFile::exists(settings->fileName()))
        QFile::setPermissions(settings->fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

QString UserSettingManager::keyFileName() const
{
    return settings->fileName() + QStringLiteral(".key");
}
