#include "manager/UserSettingSecrets.h"

#include "manager/UserSettingManager.h"
#include "util/QtIniText.h"

namespace {

const QByteArray kPrefix("aes2:");

const char *const kNames[] = {UserSettingManager::kLoginPassword, UserSettingManager::kLoginAuthCode};

} // namespace

bool UserSettingSecrets::isStorable(const QByteArray &value)
{
    if (value.isEmpty())
        return true;
    if (!value.startsWith(kPrefix) || value.size() == kPrefix.size())
        return false;
    const QByteArray base64 = value.mid(kPrefix.size());
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // As the cipher writes it: the one base64 of those bytes.
    return decoded && decoded.decoded.toBase64() == base64;
}

bool UserSettingSecrets::read(const QByteArray &text, Read *read, QString *error)
{
    *read = Read();
    QtIniText::Read byQt;
    if (!QtIniText::read(text, &byQt, error))
        return false;
    for (auto it = byQt.settings.cbegin(); it != byQt.settings.cend(); ++it) {
        if (UserSettingManager::isSecretValue(it.key()))
            read->secrets.insert(it.key(), it.value());
        else
            read->others.insert(it.key(), it.value());
    }
    read->whole = byQt.whole;
    read->text = text;
    return true;
}

bool UserSettingSecrets::text(const Values &values, const Read &read, QByteArray *text, QString *error)
{
    text->clear();
    for (const char *name : kNames) {
        const auto value = values.constFind(QLatin1String(name));
        if (value != values.cend())
            *text += QByteArray(name) + '=' + *value + '\n';
    }
    if (read.others.isEmpty())
        return true;
    // After the secrets' lines, which Qt reads in its section "General"
    // whatever sections follow.
    QByteArray kept;
    const QStringList names = {QLatin1String(kNames[0]), QLatin1String(kNames[1])};
    if (!QtIniText::rewrite(read.text, QVariantMap(), names, &kept, error))
        return false;
    *text += kept;
    return true;
}
