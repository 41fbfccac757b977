#include "manager/UserSettingSecret.h"

#include "util/IniValueText.h"
#include "util/SecretCipher.h"

#include <QStringList>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Where Qt's reading of a value ends: the line's end, or a ';' outside
// quotes (a backslash hides the character after it).
int qtValueEnd(const QByteArray &stored)
{
    bool inQuotes = false;
    for (int i = 0; i < stored.size(); ++i) {
        const char c = stored.at(i);
        if (c == '\n' || c == '\r' || (c == ';' && !inQuotes))
            return i;
        if (c == '\\')
            ++i;
        else if (c == '"')
            inQuotes = !inQuotes;
    }
    return stored.size();
}

} // namespace

QString UserSettingSecret::secretText(const QByteArray &stored)
{
    // With its size: a NUL is one more damaged byte, not the text's end.
    const QString text = QString::fromLatin1(stored.constData(), stored.size());
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    if (end - begin >= 2 && text.at(begin) == QLatin1Char('"') && text.at(end - 1) == QLatin1Char('"')) {
        ++begin;
        --end;
    }
    return text.mid(begin, end - begin);
}

QVariant UserSettingSecret::readByQt(const QByteArray &stored)
{
    return IniValueText::read(stored.left(qtValueEnd(stored)));
}

UserSettingSecret::Stored UserSettingSecret::read(const QByteArray &stored, SecretCipher &cipher, QString *plain)
{
    const QString byQt = readByQt(stored).toString();
    QStringList candidates{secretText(stored)};
    if (byQt != candidates.first())
        candidates << byQt;
    bool enciphered = false;
    for (const QString &candidate : qAsConst(candidates)) {
        if (!SecretCipher::isEnciphered(candidate))
            continue;
        enciphered = true;
        if (cipher.decipher(candidate, plain))
            return SecretCipher::isCurrentForm(candidate) ? Stored::Current : Stored::Older;
    }
    if (enciphered)
        return Stored::Undecipherable;
    // Lines go together only when they can make an enciphered value.
    if (stored.contains('\n') || stored.contains('\r')
        || SecretCipher::couldHoldValue(QString::fromLatin1(stored.constData(), stored.size()))
        || SecretCipher::couldHoldValue(byQt))
        return Stored::Damaged;
    *plain = byQt;
    return Stored::Clear;
}
