/*
 * Looks after the files kept beside the user's settings: copies of the settings file and secrets
 * files set aside as damaged. keep() and settle() work as a pair through m_copied, m_copy and
 * m_copies: the first writes a copy and lists it, the second enciphers the newest and removes the
 * earlier ones on the list. tidyBeside() and forgetSecrets() instead search the disk through
 * ownBeside(), so they also reach files left by earlier runs. Passwords and authentication codes
 * in clear text are enciphered by the one and taken out by the other.
 */
#include "manager/UserSettingCopies.h"

#include "manager/UserSettingManager.h"
#include "manager/UserSettingSecret.h"
#include "manager/UserSettingSecrets.h"
#include "util/QtIniText.h"
#include "util/SecretCipher.h"

#include <easylogging++.h>

#include <algorithm>
#include <utility>

namespace {

// Both words are part of the kept files' names and are searched for again by them; with another
// word, files already on disk would no longer be found.
const char *const kCopyKind = "copy";
const char *const kAsideKind = "damaged";
// Far beyond any settings file of the login dialogs.
constexpr qint64 kMaxCopyBytes = 16 * 1024 * 1024;

} // namespace

// The cipher must not be null, as encipherClearSecretsOf() uses it unchecked; the faults go to
// each PrivateFile made here.
UserSettingCopies::UserSettingCopies(SecretCipher *cipher, PrivateFile::Faults faults)
    : m_cipher(cipher)
    , m_faults(std::move(faults))
{
}

// Returns an empty string when the bytes are kept and the error text otherwise. A failed write
// leaves the three members as they were, so the next call with the same bytes tries again.
QString UserSettingCopies::keep(PrivateFile settings, const QByteArray &bytes)
{
    // Bytes equal to those of the last copy need no second file; this still holds after settle(),
    // which leaves m_copy and m_copied alone.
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
    // The newest stays listed, so that the next settle() removes it once keep() has made a later
    // one.
    m_copies = QStringList{m_copy};
}

// Looks for a kept file of this kind with the very same bytes and gives its path; only without one
// is a new file written.
bool UserSettingCopies::keepOnce(PrivateFile file, const QByteArray &bytes, const QString &kind, QString *path,
                                 QString *error)
{
    QStringList kept;
    // Errors of the search are dropped on purpose of the result: a file that cannot be listed or
    // read counts as no match, and at worst a second copy is written.
    QString unused;
    file.ownFilesBeside(file.keptNames(kind), &kept, &unused);
    for (const QString &candidate : qAsConst(kept)) {
        QByteArray held;
        if (PrivateFile(candidate, kMaxCopyBytes, m_faults).read(&held, &unused) == PrivateFile::Read::Found
            && held == bytes) {
            *path = candidate;
            return true;
        }
    }
    return file.keepCopy(bytes, kind, path, error);
}

QString UserSettingCopies::newestAside(const PrivateFile &secrets) const
{
    QStringList asides;
    QString unused;
    secrets.ownFilesBeside(secrets.keptNames(QLatin1String(kAsideKind)), &asides, &unused);
    // "<time>" or "<time>-<n>": by the time, then the number.
    const auto order = [](const QString &path) {
        // Skips the kind and the one character after it; the last occurrence counts, as a folder
        // in the path may hold the same word.
        const QString stamp = path.mid(path.lastIndexOf(QLatin1String(kAsideKind)) + int(qstrlen(kAsideKind)) + 1);
        const int dash = stamp.indexOf(QLatin1Char('-'));
        // The number is compared as a number, so "<time>-10" comes after "<time>-2", which as text
        // would be the other way round; a name without a number counts as 1.
        return std::make_pair(stamp.left(14), dash < 0 ? 1 : stamp.mid(dash + 1).toInt());
    };
    const auto newest = std::max_element(asides.cbegin(), asides.cend(), [&](const QString &a, const QString &b) {
        return order(a) < order(b);
    });
    return newest == asides.cend() ? QString() : *newest;
}

// Failures are logged and do not stop the rest, so one stubborn file does not keep the others from
// being tidied.
void UserSettingCopies::tidyBeside(PrivateFile settings, PrivateFile secrets)
{
    QStringList removed;
    for (PrivateFile *file : {&settings, &secrets}) {
        QStringList part;
        QString error;
        if (!file->removeTemporaries(&part, &error))
            LOG(ERROR) << QStringLiteral("中断的保存留在%1旁的临时文件未能全部删除:%2").arg(file->path(), error);
        removed += part;
    }
    if (!removed.isEmpty())
        LOG(INFO) << QStringLiteral("中断的保存留下的临时文件已删除：%1").arg(removed.join(QStringLiteral("、")));
    for (const QString &copy : ownBeside(settings, secrets))
        encipherClearSecretsOf(copy);
}

// Returns the paths of the files whose secrets could not be removed; each file is tried, whatever
// became of the one before.
QStringList UserSettingCopies::forgetSecrets(const PrivateFile &settings, const PrivateFile &secrets)
{
    QStringList holding;
    for (const QString &copy : ownBeside(settings, secrets)) {
        if (!forgetIn(copy))
            holding << copy;
    }
    return holding;
}

bool UserSettingCopies::forgetIn(const QString &path)
{
    PrivateFile file(path, kMaxCopyBytes, m_faults);
    QByteArray bytes;
    QString error;
    QtIniText::Read read;
    switch (file.read(&bytes, &error)) {
    case PrivateFile::Read::Missing:
        // No file, no secret: a copy gone since it was listed counts as done.
        return true;
    case PrivateFile::Read::Unreadable:
        LOG(ERROR) << QStringLiteral("%1无法读取，其中记住的密码和认证码未能删除:%2").arg(path, error);
        return false;
    case PrivateFile::Read::Found:
        break;
    }
    if (!QtIniText::read(bytes, &read, &error)) {
        LOG(ERROR) << QStringLiteral("%1这次未能读取，其中记住的密码和认证码未能删除:%2").arg(path, error);
        return false;
    }
    // A line Qt cannot read may have been a secret's.
    bool holds = !read.whole;
    QStringList dropped;
    for (auto it = read.settings.cbegin(); it != read.settings.cend(); ++it) {
        if (UserSettingSecrets::mayBeSecretName(it.key()))
            dropped << it.key();
        holds = holds || UserSettingManager::isSecretValue(it.key()) || !dropped.isEmpty();
    }
    // A file without secrets is left as it is, not rewritten.
    if (!holds)
        return true;
    QByteArray text;
    QVariantMap kept;
    // The new text is made in memory first; if that fails, the file is not touched. When no
    // setting is left the whole file is removed, otherwise it is replaced by the remaining text.
    if (!UserSettingSecrets::withoutSecrets(bytes, dropped, &text, &kept, &error)
        || (kept.isEmpty() ? !file.removeBeside(path, &error) : !file.replace(text, &error))) {
        LOG(ERROR) << QStringLiteral("%1中记住的密码和认证码未能删除:%2").arg(path, error);
        return false;
    }
    LOG(INFO) << (kept.isEmpty() ? QStringLiteral("%1只存有记住的密码和认证码，已删除")
                                 : QStringLiteral("%1中记住的密码和认证码已删除"))
                     .arg(path);
    return true;
}

QStringList UserSettingCopies::ownBeside(const PrivateFile &settings, const PrivateFile &secrets) const
{
    QStringList copies;
    QStringList asides;
    QString error;
    settings.ownFilesBeside(settings.keptNames(QLatin1String(kCopyKind)), &copies, &error);
    secrets.ownFilesBeside(secrets.keptNames(QLatin1String(kAsideKind)), &asides, &error);
    return copies + asides;
}

void UserSettingCopies::encipherClearSecretsOf(const QString &copy)
{
    PrivateFile file(copy, kMaxCopyBytes, m_faults);
    QByteArray bytes;
    QString error;
    QtIniText::Read read;
    // A file that cannot be read here is left alone without a log line; enciphering is tried again
    // the next time tidyBeside() finds it.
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
        // An empty result means the cipher failed. Giving up before anything is written leaves the
        // file unchanged, even if the password was already enciphered in set.
        if (stored.isEmpty())
            return;
        set.insert(QLatin1String(name), stored);
    }
    if (set.isEmpty())
        return;
    // The names of the settings, not their values, as this goes into the log.
    const QString enciphered = QStringList(set.keys()).join(QLatin1Char(','));
    QByteArray text;
    if (!QtIniText::rewrite(bytes, set, QStringList(), &text, &error) || !file.replace(text, &error)) {
        LOG(ERROR) << QStringLiteral("%1中的%2未能加密，仍留有明文:%3").arg(copy, enciphered, error);
        return;
    }
    LOG(INFO) << QStringLiteral("%1中的%2已加密，不再留有明文").arg(copy, enciphered);
}
