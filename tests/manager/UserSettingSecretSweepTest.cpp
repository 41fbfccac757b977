#include "manager/UserSettingManager.h"
#include "manager/UserSettingSecret.h"

#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/QtIniFormat.h"
#include "support/UserSettingFiles.h"
#include "util/SecretCipher.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// A settings file as an older client left it with one remembered secret:
// through Qt's own format, which quotes a value whose base64 ends in '='
// padding, or bare, as the client before this one wrote every secret. 2, 5,
// 8, 11 and 14 ASCII characters give base64 without '='.
struct StoredForm
{
    const char *name;
    const char *secretName;
    int length;
    bool writtenByQt;
};

const StoredForm kForms[] = {
    {"password of 16 characters in Qt's format", UserSettingManager::kLoginPassword, 16, true},
    {"password of 16 characters written bare", UserSettingManager::kLoginPassword, 16, false},
    {"password of 1 character", UserSettingManager::kLoginPassword, 1, false},
    {"password of 2 characters", UserSettingManager::kLoginPassword, 2, false},
    {"password of 5 characters", UserSettingManager::kLoginPassword, 5, false},
    {"password of 8 characters", UserSettingManager::kLoginPassword, 8, false},
    {"password of 11 characters", UserSettingManager::kLoginPassword, 11, false},
    {"password of 14 characters", UserSettingManager::kLoginPassword, 14, false},
    {"password of 2 characters in Qt's format", UserSettingManager::kLoginPassword, 2, true},
    {"authentication code of 3 characters in Qt's format", UserSettingManager::kLoginAuthCode, 3, true},
};

void PrintTo(const StoredForm &form, std::ostream *out)
{
    *out << form.name;
}

std::string shown(const QByteArray &bytes)
{
    return bytes.toPercentEncoding().toStdString();
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The file Qt writes of the text with one change, through a file of the path.
QByteArray writtenByQt(const QString &path, const QByteArray &text, const std::function<void(QSettings *)> &change)
{
    if (!writeFile(path, text))
        return QByteArray();
    {
        QSettings written(path, QSettings::IniFormat);
        written.setIniCodec("UTF-8");
        change(&written);
    }
    return fileText(path);
}

// The stored value damaged once: each other byte at each place (its quotes
// included), a CR, an LF and a CRLF put in at each place (and a break whose
// rest begins with slashes, which Qt reads as a key it writes with one slash
// fewer at each write: the cipher's base64 gives one now and then), and what
// people write after a value.
QList<QByteArray> damagedValues(const QByteArray &value)
{
    QList<QByteArray> damaged;
    for (int at = 0; at < value.size(); ++at) {
        for (int byte = 0; byte < 256; ++byte) {
            if (char(byte) == value.at(at))
                continue;
            QByteArray changed = value;
            changed[at] = char(byte);
            damaged << changed;
        }
    }
    for (int at = 0; at <= value.size(); ++at) {
        for (const char *lineBreak : {"\r", "\n", "\r\n", "\n//", "\r\n///"})
            damaged << QByteArray(value).insert(at, lineBreak);
    }
    for (const char *comment : {";", " ;", " ; note", "\t;;x", " x"})
        damaged << value + comment;
    return damaged;
}

class StoredSecretSweep : public ::testing::TestWithParam<StoredForm>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        secretName = QLatin1String(GetParam().secretName);
        secret = QStringLiteral("Pw9-xK3!qZ7_mR2#aT5&").repeated(2).left(GetParam().length);
        keyFile = dir.filePath(QStringLiteral("genuine.key"));
        stored = cipher.encipher(secret);
        ASSERT_TRUE(SecretCipher::isCurrentForm(stored));
        const QString account = QLatin1String(UserSettingManager::kLoginAccount);
        const QString product = QLatin1String(UserSettingManager::kLoginProductInfo);
        const QByteArray text =
            GetParam().writtenByQt
                ? qt.written({{account, QStringLiteral("880001")}, {secretName, stored}, {product, QStringLiteral("vk")}})
                : "[General]\nlogin_account=880001\n" + secretName.toLatin1() + '=' + stored.toLatin1()
                      + "\nlogin_productInfo=vk\n";
        const int lineBegin = text.indexOf('\n' + secretName.toLatin1() + '=') + 1;
        const int valueBegin = lineBegin + secretName.size() + 1;
        const int valueEnd = text.indexOf('\n', valueBegin);
        before = text.left(lineBegin);
        key = text.mid(lineBegin, valueBegin - lineBegin);
        genuine = text.mid(valueBegin, valueEnd - valueBegin);
        after = text.mid(valueEnd);
        const bool quoted = GetParam().writtenByQt && stored.endsWith(QLatin1Char('='));
        ASSERT_EQ(genuine, quoted ? '"' + stored.toLatin1() + '"' : stored.toLatin1());
    }

    // What goes wrong when the settings file holds the damaged value, "" when
    // nothing: as Qt (the older client) reads it, the value is judged the
    // secret, or neither (none), or nothing remembered (Qt reads no text),
    // never another secret nor one in clear.
    std::string judged(const QByteArray &damaged, int *read)
    {
        const QVariantMap byQt = qt.read(before + key + damaged + after);
        if (!byQt.contains(secretName))
            return std::string();
        QString plain;
        switch (UserSettingSecret::judge(byQt.value(secretName), cipher, &plain)) {
        case UserSettingSecret::Stored::Current:
            ++*read;
            return plain == secret ? std::string() : "read as " + plain.toStdString();
        case UserSettingSecret::Stored::Older:
            return "read as older: " + plain.toStdString();
        case UserSettingSecret::Stored::Clear:
            return plain.isEmpty() ? std::string() : "read as clear: " + plain.toStdString();
        case UserSettingSecret::Stored::Neither:
            return std::string();
        }
        return "no outcome";
    }

    // The same through the manager and its files: it reads the secret (where
    // Qt's own reading, an older client's, reads it) or none (nothing in
    // clear); the whole file is kept in a copy as it stood, the secrets file
    // is in its own form, the other settings are as Qt writes what it read,
    // and with
    // the value put right in the secrets file it reads again.
    std::string managed(const QByteArray &damaged)
    {
        const QString folder = dir.filePath(QStringLiteral("files-%1").arg(++files));
        const QString path = folder + QStringLiteral("/user.ini");
        const QByteArray text = before + key + damaged + after;
        if (!QDir().mkpath(folder) || !writeFile(path, text) || !QFile::copy(keyFile, path + QStringLiteral(".key")))
            return "no file";
        const QVariantMap byQt = qt.read(text);
        const bool readByQt = byQt.value(secretName).toString() == stored;
        // What Qt itself writes of the file (the rest of a value broken over
        // two lines a key of its own, as Qt makes of it) at the manager's two
        // writes: the secret taken out as the file is read, then the account
        // saved. Each write of Qt's gives a key read with leading slashes one
        // fewer, so two writes are not one.
        const QByteArray taken = writtenByQt(folder + QStringLiteral("/taken-by-qt.ini"), text,
                                             [&](QSettings *written) { written->remove(secretName); });
        const QByteArray saved = writtenByQt(folder + QStringLiteral("/saved-by-qt.ini"), taken, [](QSettings *written) {
            written->setValue(QStringLiteral("login_account"), QStringLiteral("880002"));
        });
        if (taken.isEmpty() || saved.isEmpty())
            return "no file";
        const QVariantMap expected = qt.read(saved);
        {
            UserSettingManager manager(path);
            LogCapture log;
            const QString read = manager.loginValue(secretName, QStringLiteral("none")).toString();
            if (read != secret && (readByQt || (read != QStringLiteral("none") && !read.isEmpty())))
                return "read as " + read.toStdString();
            if (log.count(QStringLiteral("明文保存")) != 0)
                return "logged " + log.messages().join(QLatin1Char('|')).toStdString();
            if (!manager.setLoginValue(UserSettingManager::kLoginAccount, QStringLiteral("880002")))
                return "account not stored";
        }
        const QStringList copies = QDir(folder).entryList({QStringLiteral("user.ini.copy-*")});
        if (copies.size() != 1 || fileText(folder + QLatin1Char('/') + copies.first()) != text)
            return "no whole copy: " + copies.join(QLatin1Char(',')).toStdString();
        if (!UserSettingFiles::inSecretsForm(fileText(path + QStringLiteral(".secrets"))))
            return "secrets file " + shown(fileText(path + QStringLiteral(".secrets")));
        if (qt.read(fileText(path)) != expected)
            return "settings " + shown(fileText(path));
        if (!writeFile(path + QStringLiteral(".secrets"), key + stored.toLatin1() + '\n'))
            return "not repaired";
        UserSettingManager repaired(path);
        return repaired.loginValue(secretName) == secret ? std::string() : "not read once repaired";
    }

    QTemporaryDir dir;
    QtIniFormat qt{dir.path()};
    QString keyFile;
    SecretCipher cipher{dir.filePath(QStringLiteral("genuine.key"))};
    QString secretName;
    QString secret;
    QString stored;
    QByteArray before;
    QByteArray key;
    QByteArray genuine;
    QByteArray after;
    int files = 0;
};

std::string failures(const QList<QByteArray> &cases, const std::function<std::string(const QByteArray &)> &check)
{
    int failed = 0;
    std::string first;
    for (const QByteArray &damaged : cases) {
        const std::string failure = check(damaged);
        if (failure.empty())
            continue;
        if (++failed <= 5)
            first += "\n" + shown(damaged) + ": " + failure;
    }
    return failed == 0 ? std::string() : std::to_string(failed) + " of " + std::to_string(cases.size()) + first;
}

// Every damage of the stored value, as Qt (the older client) reads it: the
// secret, none or nothing remembered, never a secret in clear.
TEST_P(StoredSecretSweep, EveryDamageIsJudgedNeverReadAsClear)
{
    int read = 0;
    EXPECT_EQ(judged(genuine, &read), std::string());
    EXPECT_EQ(read, 1);
    const QList<QByteArray> cases = damagedValues(genuine);
    EXPECT_EQ(failures(cases, [&](const QByteArray &damaged) { return judged(damaged, &read); }), std::string());
}

// The files, on the forms of 16 characters.
class StoredSecretFiles : public StoredSecretSweep
{
};

// Through the manager: the damages of one byte of each kind, at every place,
// every line break and every comment.
TEST_P(StoredSecretFiles, TheManagerTakesEveryDamagedValueWholeOrNone)
{
    EXPECT_EQ(managed(genuine), std::string());
    QList<QByteArray> cases;
    for (const QByteArray &damaged : damagedValues(genuine)) {
        const int at = [&] {
            for (int i = 0; i < std::min(damaged.size(), genuine.size()); ++i) {
                if (damaged.at(i) != genuine.at(i))
                    return i;
            }
            return int(genuine.size());
        }();
        const bool kind = damaged.size() != genuine.size() || QByteArray(";\",\\ \x00\xff\n", 9).contains(damaged.at(at));
        if (kind)
            cases << damaged;
    }
    EXPECT_EQ(failures(cases, [&](const QByteArray &damaged) { return managed(damaged); }), std::string());
}

std::string formName(const ::testing::TestParamInfo<StoredForm> &info)
{
    return caseName(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(EveryStoredForm, StoredSecretSweep, ::testing::ValuesIn(kForms), formName);
INSTANTIATE_TEST_SUITE_P(LongestForms, StoredSecretFiles, ::testing::ValuesIn(kForms, kForms + 2), formName);

} // namespace
