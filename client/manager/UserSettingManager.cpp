#include "manager/UserSettingManager.h"

#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/QAESEncryption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>

#include <easylogging++.h>

#include <algorithm>

namespace {

UserSettingManager *g_userSettingManager = nullptr;

const char *const kOrganisation = "FuturesVorbek";
// Marks a value enciphered by this class: base64 of the IV followed by the
// cipher text. Anything else under a secret name is a clear value.
const QString kCipherPrefix = QStringLiteral("aes1:");
constexpr int kKeyLength = 16;
constexpr int kBlockLength = 16;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(generator->bounded(256));
    return bytes;
}

// PKCS #7 padding of a deciphered text; false when it is not well formed
// (wrong key or damaged value).
bool stripPkcs7(QByteArray *text)
{
    if (text->isEmpty() || text->size() % kBlockLength != 0)
        return false;
    const int pad = static_cast<quint8>(text->back());
    if (pad < 1 || pad > kBlockLength)
        return false;
    for (int i = text->size() - pad; i < text->size(); ++i) {
        if (static_cast<quint8>(text->at(i)) != pad)
            return false;
    }
    text->chop(pad);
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
    : QObject(parent)
    , settings(settingsFile.isEmpty()
                       ? new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                       QLatin1String(kOrganisation))
                       : new QSettings(settingsFile, QSettings::IniFormat))
{
    settings->setIniCodec("UTF-8");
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
    const QVariant stored = settings->value(name, defaultValue);
    if (!isSecretValue(name) || !settings->contains(name))
        return stored;

    const QString text = stored.toString();
    if (!text.startsWith(kCipherPrefix)) {
        // Written in clear by someone else: keep it out of the file from now on.
        if (!text.isEmpty()) {
            LOG(INFO) << QStringLiteral("用户设置%1以明文保存，已改为加密保存").arg(name);
            setLoginValue(name, text);
        }
        return text;
    }
    QString plain;
    if (!decipher(text, &plain)) {
        LOG(ERROR) << QStringLiteral("用户设置%1无法解密，按未保存处理").arg(name);
        return defaultValue;
    }
    return plain;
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
        settings->setValue(name, QString());
        syncSettings();
        return true;
    }
    const QString enciphered = encipher(plain);
    if (enciphered.isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置%1无法加密，未保存").arg(name);
        settings->remove(name);
        syncSettings();
        return false;
    }
    settings->setValue(name, enciphered);
    syncSettings();
    return true;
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

QByteArray UserSettingManager::cipherKey()
{
    if (m_key.size() == kKeyLength)
        return m_key;

    const QString path = keyFileName();
    QFile file(path);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
            if (key.size() == kKeyLength) {
                m_key = key;
                return m_key;
            }
        }
        LOG(ERROR) << QStringLiteral("用户设置密钥文件%1无法读取或已损坏，重新生成").arg(path);
    }

    const QByteArray key = randomBytes(kKeyLength);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(key.toBase64()) < 0 || !out.commit()) {
        LOG(ERROR) << QStringLiteral("用户设置密钥文件%1无法写入:%2").arg(path, out.errorString());
        return QByteArray();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    m_key = key;
    return m_key;
}

QString UserSettingManager::encipher(const QString &plain)
{
    const QByteArray key = cipherKey();
    if (key.isEmpty())
        return QString();
    const QByteArray iv = randomBytes(kBlockLength);
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeCbc, QAESEncryption::PadPkcs7);
    const QByteArray cipherText = aes.encrypt(plain.toUtf8(), key, iv);
    if (cipherText.isEmpty())
        return QString();
    return kCipherPrefix + QString::fromLatin1((iv + cipherText).toBase64());
}

bool UserSettingManager::decipher(const QString &stored, QString *plain)
{
    const QByteArray key = cipherKey();
    if (key.isEmpty())
        return false;
    const QByteArray bytes = QByteArray::fromBase64(stored.mid(kCipherPrefix.size()).toLatin1());
    if (bytes.size() < 2 * kBlockLength)
        return false;
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeCbc, QAESEncryption::PadPkcs7);
    QByteArray text = aes.decrypt(bytes.mid(kBlockLength), key, bytes.left(kBlockLength));
    if (!stripPkcs7(&text))
        return false;
    *plain = QString::fromUtf8(text);
    return true;
}
