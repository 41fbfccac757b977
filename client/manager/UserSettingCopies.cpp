#include "manager/UserSettingCopies.h"

#include "manager/UserSettingManager.h"
#include "manager/UserSettingSecret.h"
#include "util/QtIniLock.h"
#include "util/QtIniText.h"
#include "util/SecretCipher.h"

#include <easylogging++.h>

#include <utility>

namespace {

const char *const kCopyKind = "copy";
const char *const kAsideKind = "damaged";
// Far beyond any settings file of the login dialogs.
constexpr qint64 kMaxCopyBytes = 16 * 1024 * 1024;

} // namespace

UserSettingCopies::UserSettingCopies(SecretCipher *cipher, PrivateFile::Faults faults)
    : m_cipher(cipher)
    , m_faults(std::move(faults))
{
}

QString UserSettingCopies::keep(PrivateFile settings, const QByteArray &bytes)
{
    if (!m_copy.isEmpty() && bytes == m_copied)
        return QString();
    QString copy;
    QString error;
    if (!settings.keepCopy(bytes, QLatin1String(kCopyKind), &copy, &error))
        return QStringLiteral("%1的副本无法写入:%2").arg(settings.path(), error);
    m_copied = bytes;
    m_copy = copy;
    m_copies << copy;
    return QString();
}

void UserSettingCopies::settle()
{
    if (m_copy.isEmpty())
        return;
    encipherClearSecretsOf(m_copy);
    for (const QString &earlier : qAsConst(m_copies)) {
        if (earlier == m_copy)
            continue;
        QString error;
        if (PrivateFile(m_copy, kMaxCopyBytes, m_faults).removeBeside(earlier, &error))
            LOG(INFO) << QStringLiteral("用户设置文件的副本%1已由%2取代，已删除").arg(earlier, m_copy);
        else
            LOG(ERROR) << QStringLiteral("用户设置文件的副本%1已由%2取代，无法删除:%3").arg(earlier, m_copy, error);
    }
    m_copies = QStringList{m_copy};
}

void UserSettingCopies::tidyBeside(PrivateFile settings, PrivateFile secrets)
{
    QStringList removed;
    QString error;
    const auto remove = [&](PrivateFile &file, const QRegularExpression &names) {
        QStringList part;
        if (!file.removeOwnFilesBeside(names, &part, &error))
            LOG(ERROR) << QStringLiteral("中断的保存留在%1旁的临时文件未能全部删除:%2").arg(file.path(), error);
        removed += part;
    };
    remove(settings, settings.temporaryNames());
    remove(settings, QtIniLock::temporaryNames(settings.path()));
    remove(secrets, secrets.temporaryNames());
    if (!removed.isEmpty())
        LOG(INFO) << QStringLiteral("中断的保存留下的临时文件已删除：%1").arg(removed.join(QStringLiteral("、")));
    QStringList copies;
    QStringList asides;
    settings.ownFilesBeside(settings.keptNames(QLatin1String(kCopyKind)), &copies, &error);
    secrets.ownFilesBeside(secrets.keptNames(QLatin1String(kAsideKind)), &asides, &error);
    for (const QString &copy : copies + asides)
        encipherClearSecretsOf(copy);
}

void UserSettingCopies::encipherClearSecretsOf(const QString &copy)
{
    PrivateFile file(copy, kMaxCopyBytes, m_faults);
    QByteArray bytes;
    QString error;
    QtIniText::Read read;
    if (file.read(&bytes, &error) != PrivateFile::Read::Found || !QtIniText::read(bytes, &read, &error))
        return;
    QVariantMap set;
    for (const char *name : {UserSettingManager::kLoginPassword, UserSettingManager::kLoginAuthCode}) {
        QString plain;
        if (!read.settings.contains(QLatin1String(name))
            || UserSettingSecret::judge(read.settings.value(QLatin1String(name)), *m_cipher, &plain)
                   != UserSettingSecret::Stored::Clear
            || plain.isEmpty())
            continue;
        const QString stored = m_cipher->encipher(plain);
        if (stored.isEmpty())
            return;
        set.insert(QLatin1String(name), stored);
    }
    if (set.isEmpty())
        return;
    const QString enciphered = QStringList(set.keys()).join(QLatin1Char(','));
    QByteArray text;
    if (!QtIniText::rewrite(bytes, set, QStringList(), &text, &error) || !file.replace(text, &error)) {
        LOG(ERROR) << QStringLiteral("%1中的%2未能加密，仍留有明文:%3").arg(copy, enciphered, error);
        return;
    }
    LOG(INFO) << QStringLiteral("%1中的%2已加密，不再留有明文").arg(copy, enciphered);
}
