#include "manager/UserSettingManager.h"

#include "support/QtIniFormat.h"
#include "support/UserSettingFiles.h"
#include "util/SecretCipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);
const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);
const QString kRemember = QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword);

// What the trader asks to forget goes from the disk, and no copy the
// settings keep beside their files keeps a secret in clear.
class UserSettingForgetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    QString deciphered(const QVariant &stored)
    {
        QString plain;
        return SecretCipher(files.keyPath()).decipher(stored.toString(), &plain) ? plain : QStringLiteral("(none)");
    }

    // Every file beside the settings that holds the bytes.
    QStringList holding(const QByteArray &bytes)
    {
        QStringList found;
        for (const QString &name : QDir(files.folder()).entryList(QDir::Files | QDir::Hidden)) {
            if (UserSettingFiles::text(files.folder() + QLatin1Char('/') + name).contains(bytes))
                found << name;
        }
        return found;
    }

    UserSettingFiles files;
};

} // namespace

// A login saved without "remember" forgets the stored password and code:
// their lines go from the secrets file, one no key reads now included, and
// they read as not remembered; the account and the other entries stay.
TEST_F(UserSettingForgetTest, ForgottenSecretsLeaveTheSecretsFile)
{
    for (const bool keyLost : {false, true}) {
        SCOPED_TRACE(keyLost ? "under a key lost since" : "under the key");
        QFile::remove(files.secretsPath());
        QFile::remove(files.keyPath());
        {
            UserSettingManager manager;
            ASSERT_TRUE(manager.setLoginValues({{kRemember, 1},
                                                {kAccount, QStringLiteral("880001")},
                                                {kPassword, QStringLiteral("pw-880001")},
                                                {kAuthCode, QStringLiteral("code-880001")}}));
        }
        if (keyLost) {
            ASSERT_TRUE(QFile::remove(files.keyPath()));
        }
        ASSERT_TRUE(files.secretsText().contains("login_password_1=aes2:"));
        UserSettingManager manager;
        EXPECT_TRUE(manager.setLoginValues({{kRemember, 0}}, {kPassword, kAuthCode}));
        EXPECT_EQ(files.secretsText(), QByteArray());
        EXPECT_FALSE(manager.contains(kPassword));
        EXPECT_FALSE(manager.contains(kAuthCode));
        EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QStringLiteral("none"));
        EXPECT_EQ(manager.loginValue(kRemember).toInt(), 0);
        EXPECT_EQ(manager.loginValue(kAccount).toString(), QStringLiteral("880001"));
    }
}

// An older client's secret taken from the settings file leaves one whole
// copy of that file beside it, and once the secrets file holds it, the copy
// keeps it enciphered, never in clear. An older client saving again in the
// same run makes the next taking's copy stand for the earlier one. A copy an
// earlier run left with a secret in clear, and a secrets file set aside with
// one, are enciphered at the next save.
TEST_F(UserSettingForgetTest, NoCopyKeepsASecretInClear)
{
    const QVariantMap older = {{kAccount, QStringLiteral("880001")}, {kPassword, QStringLiteral("pw-in-clear")}};
    ASSERT_TRUE(files.writeSettingsByQt(older));
    UserSettingManager manager;
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-in-clear"));
    QStringList copies = files.besideSettings(QStringLiteral("copy"));
    ASSERT_EQ(copies.size(), 1);
    QTemporaryDir qtFolder;
    QtIniFormat qt(qtFolder.path());
    QVariantMap copied = qt.read(UserSettingFiles::text(copies.first()));
    EXPECT_EQ(copied.value(kAccount).toString(), QStringLiteral("880001"));
    EXPECT_EQ(deciphered(copied.value(kPassword)), QStringLiteral("pw-in-clear"));
    EXPECT_EQ(holding("pw-in-clear"), QStringList());

    ASSERT_TRUE(files.writeSettingsByQt({{kAccount, QStringLiteral("880001")}, {kPassword, QStringLiteral("pw-again")}}));
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-again"));
    copies = files.besideSettings(QStringLiteral("copy"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(deciphered(qt.read(UserSettingFiles::text(copies.first())).value(kPassword)), QStringLiteral("pw-again"));
    EXPECT_EQ(holding("pw-again"), QStringList());

    const QString earlierCopy = files.settingsPath() + QStringLiteral(".copy-20200101000000");
    const QString earlierAside = files.secretsPath() + QStringLiteral(".damaged-20200101000000");
    for (const QString &path : {earlierCopy, earlierAside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qt.written({{kAuthCode, QStringLiteral("code-of-old")}, {QStringLiteral("kept"), 1}}));
    }
    EXPECT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880002")));
    EXPECT_EQ(holding("code-of-old"), QStringList());
    for (const QString &path : {earlierCopy, earlierAside}) {
        const QVariantMap read = qt.read(UserSettingFiles::text(path));
        EXPECT_EQ(deciphered(read.value(kAuthCode)), QStringLiteral("code-of-old")) << path.toStdString();
        EXPECT_EQ(read.value(QStringLiteral("kept")).toInt(), 1);
    }
}

// Forgetting reaches every copy and set-aside file beside the files: the
// copy of an older client's settings keeps its other settings without the
// secrets, a set-aside secrets file that held nothing else goes, one with
// another setting keeps it. Lines that may be a secret's but that Qt reads
// under another name (under a byte-order mark, with a NUL, in upper case)
// are never read as one, are told once, and go with the secrets; no file
// beside the settings keeps any of them.
TEST_F(UserSettingForgetTest, ForgettingReachesEveryCopyAndEveryLineThatMayBeASecret)
{
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValues({{kRemember, 1},
                                            {kAccount, QStringLiteral("880001")},
                                            {kPassword, QStringLiteral("pw-880001")},
                                            {kAuthCode, QStringLiteral("code-880001")}}));
    }
    SecretCipher cipher(files.keyPath());
    QtIniFormat qt(files.folder() + QStringLiteral("/qt"));
    const QByteArray enciphered = cipher.encipher(QStringLiteral("pw-copied")).toLatin1();
    const QString copy = files.settingsPath() + QStringLiteral(".copy-20200101000000");
    const QString onlySecrets = files.secretsPath() + QStringLiteral(".damaged-20200101000000");
    const QString withMore = files.secretsPath() + QStringLiteral(".damaged-20200102000000");
    const auto plant = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ASSERT_TRUE(plant(copy, qt.written({{kAccount, QStringLiteral("880001")}, {kPassword, QString::fromLatin1(enciphered)},
                                        {QStringLiteral("window/kept"), 1}})));
    ASSERT_TRUE(plant(onlySecrets, "login_password_1=" + enciphered + "\nlogin_authcode=" + enciphered + "\n"));
    ASSERT_TRUE(plant(withMore, "# mine\nlogin_password_1=" + enciphered + "\nmine=1\n"));
    ASSERT_TRUE(files.writeSecrets("\xef\xbb\xbflogin_password_1=clear-bom\nLOGIN_AUTHCODE=clear-upper\n"
                                   + QByteArray("login_password_1\0x=clear-nul\n", 29) + files.secretsText()));
    ASSERT_TRUE(files.writeSettings(files.settingsText() + "Login_Password_1=clear-settings\n"));
    {
        UserSettingManager manager;
        QStringList told;
        QObject::connect(&manager, &UserSettingManager::notice, [&](const QString &text) { told << text; });
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-880001"));
            EXPECT_EQ(manager.loginValue(kAuthCode).toString(), QStringLiteral("code-880001"));
        }
        ASSERT_EQ(told.size(), 4) << told.join(QLatin1Char('\n')).toStdString();
        for (const char *line : {"\\xef\\xbb\\xbflogin_password_1", "LOGIN_AUTHCODE", "login_password_1\\x00x",
                                 "Login_Password_1"}) {
            EXPECT_EQ(told.filter(QLatin1String(line)).size(), 1) << line;
        }
        EXPECT_TRUE(manager.setLoginValues({{kRemember, 0}}, {kPassword, kAuthCode}));
    }
    for (const char *left : {"clear-", "aes2:", "login_password_1", "LOGIN_AUTHCODE"})
        EXPECT_EQ(holding(left), QStringList()) << left;
    EXPECT_FALSE(QFile::exists(onlySecrets));
    QTemporaryDir qtFolder;
    QtIniFormat reader(qtFolder.path());
    EXPECT_EQ(reader.read(UserSettingFiles::text(copy)),
              QVariantMap({{kAccount, QStringLiteral("880001")}, {QStringLiteral("window/kept"), 1}}));
    EXPECT_EQ(reader.read(UserSettingFiles::text(withMore)), QVariantMap({{QStringLiteral("mine"), QStringLiteral("1")}}));
    EXPECT_EQ(files.settingsReadByQt().value(kAccount).toString(), QStringLiteral("880001"));
}
