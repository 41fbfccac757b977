#include "manager/UserSettingSecrets.h"

#include "manager/UserSettingManager.h"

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

std::optional<UserSettingSecrets::Values> UserSettingSecrets::read(const QByteArray &text)
{
    if (!text.isEmpty() && !text.endsWith('\n'))
        return std::nullopt;
    Values values;
    const QList<QByteArray> lines = text.split('\n');
    // The last of the split is what follows the final line break: nothing.
    for (int n = 0; n + 1 < lines.size(); ++n) {
        const QByteArray &line = lines.at(n);
        const int equals = line.indexOf('=');
        if (equals < 0)
            return std::nullopt;
        const QString name = QString::fromLatin1(line.left(equals));
        const QByteArray value = line.mid(equals + 1);
        if (!UserSettingManager::isSecretValue(name) || values.contains(name) || !isStorable(value))
            return std::nullopt;
        values.insert(name, value);
    }
    return values;
}

QByteArray UserSettingSecrets::text(const Values &values)
{
    QByteArray text;
    for (const char *name : kNames) {
        const auto value = values.constFind(QLatin1String(name));
        if (value != values.cend())
            text += QByteArray(name) + '=' + *value + '\n';
    }
    return text;
}
