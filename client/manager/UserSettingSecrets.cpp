/*
 * Splits Qt's reading of a secrets file into the secrets and the settings of other names, and
 * builds the text to store from such a reading and new values. read() fills a Read, which text()
 * takes together with the values. text() writes the secrets' lines itself and leaves the rest to
 * withoutSecrets(), which has Qt rewrite the old text until no secret's name is read back from it.
 * text() writes the values as given, so whoever calls it checks them with isStorable() first.
 */
#include "manager/UserSettingSecrets.h"

#include "manager/UserSettingManager.h"
#include "util/QtIniText.h"

namespace {

const QByteArray kPrefix("aes2:");

// text() writes the lines in this order. secretNames() picks the entries by index, so a name added
// here must be added there too, or withoutSecrets() would leave it in.
const char *const kNames[] = {UserSettingManager::kLoginPassword, UserSettingManager::kLoginAuthCode};

// Qt writes what it wrote back as it wrote it: a second pass takes out what
// the first wrote back under a secret's name or as a line it cannot read.
constexpr int kPasses = 3;

QStringList secretNames()
{
    return {QLatin1String(kNames[0]), QLatin1String(kNames[1])};
}

} // namespace

bool UserSettingSecrets::isStorable(const QByteArray &value)
{
    if (value.isEmpty())
        return true;
    // The prefix alone is refused here because an empty base64 part would decode without error and
    // pass the comparison below.
    if (!value.startsWith(kPrefix) || value.size() == kPrefix.size())
        return false;
    const QByteArray base64 = value.mid(kPrefix.size());
    // Decoding alone is too lenient: "QQ" and "QR==" both give the byte 0x41, whose base64 is
    // "QQ==", so only the comparison refuses them.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // As the cipher writes it: the one base64 of those bytes.
    return decoded && decoded.decoded.toBase64() == base64;
}

bool UserSettingSecrets::mayBeSecretName(const QString &key)
{
    if (UserSettingManager::isSecretValue(key))
        return false;
    QString name = key;
    // Qt reads the UTF-8 mark's three bytes into the first line's key, one
    // character a byte.
    for (const QString &mark : {QString::fromLatin1("\xef\xbb\xbf"), QString(QChar(0xfeff))}) {
        if (name.startsWith(mark))
            name.remove(0, mark.size());
    }
    // Done after the marks are removed, so a key with both a mark in front and a NUL behind the
    // name is still recognised.
    const int nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    for (const QString &secret : secretNames()) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString UserSettingSecrets::shownKey(const QString &key)
{
    QString shown;
    for (const QChar c : key) {
        // 0xef is escaped although it is a printable Latin-1 letter, so that a mark read byte by
        // byte shows whole, as "\xef\xbb\xbf". Two digits are the least width: 0xfeff shows as
        // "\xfeff".
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xc0) || c.unicode() == 0xef
            || c.unicode() == 0xfeff)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

bool UserSettingSecrets::read(const QByteArray &text, Read *read, QString *error)
{
    *read = Read();
    QtIniText::Read byQt;
    // On failure *read stays reset, with whole true, so only the return value tells.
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

bool UserSettingSecrets::withoutSecrets(const QByteArray &text, const QStringList &dropped, QByteArray *written,
                                        QVariantMap *kept, QString *error)
{
    QStringList removed = secretNames() + dropped;
    QByteArray current = text;
    for (int pass = 0; pass < kPasses; ++pass) {
        QtIniText::Read back;
        if (!QtIniText::rewrite(current, QVariantMap(), removed, written, error)
            || !QtIniText::read(*written, &back, error))
            return false;
        removed.clear();
        // A key such as "/login_password_1" survives the first pass and comes back as the
        // password's name; the next pass then removes it under that name.
        for (const QString &name : secretNames()) {
            if (back.settings.contains(name))
                removed << name;
        }
        if (back.whole && removed.isEmpty()) {
            *kept = back.settings;
            return true;
        }
        current = *written;
    }
    *error = QStringLiteral("Qt写回的设置无法完整读回");
    return false;
}

bool UserSettingSecrets::text(const Values &values, const Read &read, QByteArray *text, QString *error,
                              const QStringList &dropped, bool *keepsAll)
{
    text->clear();
    for (const char *name : kNames) {
        // A name missing from the values gets no line at all, while an empty value gets "name=".
        const auto value = values.constFind(QLatin1String(name));
        if (value != values.cend())
            *text += QByteArray(name) + '=' + *value + '\n';
    }
    QVariantMap others = read.others;
    for (const QString &key : dropped)
        others.remove(key);
    if (keepsAll)
        *keepsAll = true;
    if (others.isEmpty())
        return true;
    // After the secrets' lines, which Qt reads in its section "General"
    // whatever sections follow.
    QByteArray kept;
    QVariantMap back;
    // On failure *text already holds the secrets' lines and must not be used.
    if (!withoutSecrets(read.text, dropped, &kept, &back, error))
        return false;
    if (keepsAll)
        *keepsAll = back == others;
    *text += kept;
    return true;
}
