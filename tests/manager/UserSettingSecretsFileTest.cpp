#include "manager/UserSettingManager.h"

#include "support/LogCapture.h"
#include "support/UserSettingFiles.h"
#include "util/SecretCipher.h"

#include <QDir>
#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);
const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);

std::string shown(const QByteArray &bytes)
{
    return bytes.toPercentEncoding().toStdString();
}

// The secrets file beside the settings file: what an older client's file
// moves into it, what happens when either file cannot be written, and what
// is never written over.
class UserSettingSecretsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    // A value enciphered under the key file the manager uses.
    QString enciphered(const QString &plain) { return SecretCipher(files.keyPath()).encipher(plain); }

    // The text without the line that holds the bytes.
    static QByteArray withoutLine(const QByteArray &text, const QByteArray &bytes)
    {
        const int at = text.indexOf(bytes);
        const int begin = text.lastIndexOf('\n', at) + 1;
        return text.left(begin) + text.mid(text.indexOf('\n', at) + 1);
    }

    // Fails every call of the given kind on the file of the given name
    // while `failing` holds.
    PrivateFile::Faults failing(const char *call, const QString &name)
    {
        return [this, call, name](const char *made, const QString &path) {
            return fail && qstrcmp(made, call) == 0 && path == name ? ENOSPC : 0;
        };
    }

    UserSettingFiles files;
    bool fail = true;
};

// The first start with an older client's file moves its secrets' lines, as
// they stand, into the secrets file and takes them out of the settings file,
// whose every other byte stays: Qt (an older client) reads every other
// setting as before and no secret. The next start has nothing to move.
TEST_F(UserSettingSecretsFileTest, TheFirstStartMovesAnOlderFilesSecretsOnce)
{
    const QString password = enciphered(QStringLiteral("pw-16-characters"));
    const QString authCode = enciphered(QStringLiteral("AUTH5"));
    ASSERT_TRUE(password.endsWith(QLatin1Char('=')) && !authCode.endsWith(QLatin1Char('=')));
    ASSERT_TRUE(files.writeSettingsByQt({
        {kAccount, QStringLiteral("880001")},
        {QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
        {kPassword, password},
        {kAuthCode, authCode},
        {QStringLiteral("login_phone"), QStringLiteral("880001;202612")},
        {QStringLiteral("mainWindow/geometry"), QRect(1, 2, 300, 400)},
    }));
    const QByteArray older = files.settingsText();
    QVariantMap expected = files.settingsReadByQt();
    ASSERT_EQ(expected.size(), 6);
    expected.remove(kPassword);
    expected.remove(kAuthCode);
    const QByteArray passwordLine = "login_password_1=\"" + password.toLatin1() + "\"\n";
    const QByteArray authCodeLine = "login_authcode=" + authCode.toLatin1() + "\n";
    ASSERT_TRUE(older.contains(passwordLine) && older.contains(authCodeLine)) << older.constData();
    {
        LogCapture log;
        UserSettingManager manager;
        EXPECT_EQ(log.countAt(QStringLiteral("中记住的密码和认证码已移至"), LogCapture::Info), 1);
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
        EXPECT_EQ(manager.loginValue(kAuthCode).toString(), QStringLiteral("AUTH5"));
        EXPECT_EQ(manager.loginValue(QStringLiteral("mainWindow/geometry")), QVariant(QRect(1, 2, 300, 400)));
    }
    EXPECT_EQ(shown(files.settingsText()), shown(withoutLine(withoutLine(older, passwordLine), authCodeLine)));
    EXPECT_EQ(files.settingsReadByQt(), expected);
    EXPECT_EQ(shown(files.secretsText()), shown(authCodeLine + passwordLine));
    const QByteArray settings = files.settingsText();
    const QByteArray secrets = files.secretsText();
    {
        LogCapture log;
        UserSettingManager restarted;
        EXPECT_EQ(log.messages(), QStringList());
        EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
    }
    EXPECT_EQ(files.settingsText(), settings);
    EXPECT_EQ(files.secretsText(), secrets);
}

// An older client run after this one finds no secret in the settings file
// and writes what its login remembers there. Those lines are newer: they are
// the ones read, and the secrets file's own stay as their bytes stand behind
// them until a new secret of the name is saved.
TEST_F(UserSettingSecretsFileTest, AnOlderClientsLaterSecretsAreTheOnesRead)
{
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("first")));
        ASSERT_TRUE(manager.setLoginValue(kAuthCode, QStringLiteral("AUTH01")));
        ASSERT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880001")));
    }
    const QByteArray ours = files.secretsText();
    EXPECT_FALSE(files.settingsReadByQt().contains(kPassword));
    ASSERT_TRUE(files.writeSettingsByQt(
        {{kAccount, QStringLiteral("880001")}, {kPassword, enciphered(QStringLiteral("second"))}, {kAuthCode, QString()}}));
    UserSettingManager manager;
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("second"));
    EXPECT_EQ(manager.loginValue(kAuthCode, QStringLiteral("none")).toString(), QString());
    EXPECT_TRUE(files.secretsText().startsWith(ours)) << shown(files.secretsText());
    EXPECT_EQ(files.settingsReadByQt(), QVariantMap({{kAccount, QStringLiteral("880001")}}));
    ASSERT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("third")));
    EXPECT_EQ(files.secretsText().count("login_password_1="), 1);
    EXPECT_EQ(files.secretsText().count("login_authcode="), 2);
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("third"));
}

// While the secrets cannot be moved out of the settings file (its secrets
// file or the settings file cannot be written), they are read where they
// are and nothing is written: Qt's writing of the settings file would write
// back its reading of them. Once the files can be written, the next write
// moves them, once.
TEST_F(UserSettingSecretsFileTest, SecretsThatCannotBeMovedStayAndNothingIsWritten)
{
    const QString password = enciphered(QStringLiteral("pw-16-characters"));
    for (const QString &name : {QStringLiteral("FuturesVorbek.ini.secrets.new"), QStringLiteral("FuturesVorbek.ini.new")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(files.secretsPath());
        ASSERT_TRUE(files.writeSettingsByQt({{kAccount, QStringLiteral("880001")}, {kPassword, password}}));
        const QByteArray older = files.settingsText();
        fail = true;
        {
            LogCapture log;
            UserSettingManager manager(files.settingsPath(), failing("write", name));
            EXPECT_EQ(log.countAt(QStringLiteral("中记住的密码和认证码未能移出"), LogCapture::Error), 1);
            EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
            EXPECT_FALSE(manager.setLoginValue(kAccount, QStringLiteral("880002")));
            EXPECT_FALSE(manager.setLoginValue(kPassword, QStringLiteral("new")));
            EXPECT_EQ(log.countAt(QStringLiteral("尚未移出"), LogCapture::Error), 2);
            EXPECT_EQ(files.settingsText(), older);
            fail = false;
            EXPECT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880003")));
            EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
        }
        EXPECT_EQ(files.settingsReadByQt(), QVariantMap({{kAccount, QStringLiteral("880003")}}));
        EXPECT_EQ(shown(files.secretsText()), shown("login_password_1=\"" + password.toLatin1() + "\"\n"));
    }
}

// A secrets file that cannot be read (too large, a folder, a link) holds
// secrets no one reads now: they read as not remembered, an empty secret
// leaves it, and a new secret saved moves it aside first, never writing
// over it or through the link.
TEST_F(UserSettingSecretsFileTest, AnUnreadableSecretsFileIsMovedAsideNeverWrittenOver)
{
    const QByteArray line = "login_password_1=" + enciphered(QStringLiteral("old")).toLatin1() + "\n";
    const QByteArray large = line + QByteArray(70 * 1024, '#');
    const QString target = files.folder() + QStringLiteral("/elsewhere");
    const struct
    {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"too large", [&] { return files.writeSecrets(large); }},
        {"a folder", [&] { return QDir().mkpath(files.secretsPath()); }},
        {"a link", [&] { return files.writeSecrets(line) && QFile::rename(files.secretsPath(), target)
                                && QFile::link(target, files.secretsPath()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(files.secretsPath());
        ASSERT_TRUE(c.make());
        UserSettingManager manager;
        {
            LogCapture log;
            EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QStringLiteral("none"));
            EXPECT_EQ(log.countAt(QStringLiteral("无法读取"), LogCapture::Error), 1);
            EXPECT_TRUE(manager.setLoginValue(kPassword, QString()));
            EXPECT_EQ(log.countAt(QStringLiteral("不以空值覆盖"), LogCapture::Info), 1);
        }
        {
            LogCapture log;
            EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("new")));
            EXPECT_EQ(log.countAt(QStringLiteral("已移至"), LogCapture::Error), 1);
        }
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("new"));
        const QStringList aside = QDir(files.folder()).entryList({QStringLiteral("*.damaged-*")},
                                                                 QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        const QFileInfo moved(files.folder() + QLatin1Char('/') + aside.first());
        QFile kept(moved.isSymLink() ? target : moved.filePath());
        if (moved.isDir()) {
            EXPECT_TRUE(QDir(moved.filePath()).removeRecursively());
            continue;
        }
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), moved.isSymLink() ? line : large);
        EXPECT_TRUE(QFile::remove(moved.filePath()));
    }
}

// Secrets an older client writes into the settings file while the secrets
// file cannot be read are moved, with that file set aside once, at the next
// secret saved: the secret saved takes its name's place, the other one moved
// stays and reads; an empty secret saved then stores none over one that
// reads.
TEST_F(UserSettingSecretsFileTest, SecretsMovedBesideAnUnreadableSecretsFileStay)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty secret saved" : "a secret saved");
        for (const QString &name : QDir(files.folder()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files))
            ASSERT_TRUE(QFile::remove(files.folder() + QLatin1Char('/') + name));
        QFile::remove(files.settingsPath());
        ASSERT_TRUE(files.writeSecrets(QByteArray(70 * 1024, '#')));
        UserSettingManager manager;
        ASSERT_TRUE(files.writeSettingsByQt({{kAccount, QStringLiteral("880001")},
                                             {kPassword, enciphered(QStringLiteral("older"))},
                                             {kAuthCode, enciphered(QStringLiteral("AUTH01"))}}));
        {
            LogCapture log;
            EXPECT_TRUE(manager.setLoginValue(kPassword, empty ? QString() : QStringLiteral("new")));
            EXPECT_EQ(log.countAt(QStringLiteral("已移至"), LogCapture::Error), 1);
            EXPECT_EQ(log.count(QStringLiteral("不以空值覆盖")), 0);
        }
        EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(),
                  empty ? QString() : QStringLiteral("new"));
        EXPECT_EQ(manager.loginValue(kAuthCode).toString(), QStringLiteral("AUTH01"));
        EXPECT_EQ(files.settingsReadByQt(), QVariantMap({{kAccount, QStringLiteral("880001")}}));
        EXPECT_EQ(QDir(files.folder()).entryList({QStringLiteral("*.damaged-*")}).size(), 1);
    }
}

// Settings in a folder not made yet hold no secret, and the first secret
// saved makes the folder and is stored: a missing folder holds no file, not
// one that cannot be read.
TEST_F(UserSettingSecretsFileTest, AFolderNotMadeYetHoldsNoSecretUntilOneIsSaved)
{
    UserSettingManager manager(files.folder() + QStringLiteral("/new/FuturesVorbek.ini"));
    LogCapture log;
    EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QStringLiteral("none"));
    EXPECT_TRUE(manager.setLoginValue(kAuthCode, QString()));
    EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("pw")));
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw"));
    EXPECT_EQ(log.messages(), QStringList());
}

// The secrets file and a settings file made new are their owner's alone
// before their first byte is written.
TEST_F(UserSettingSecretsFileTest, NewFilesAreOwnerOnlyFromTheirFirstByte)
{
    QStringList seen;
    const auto ownerOnly = [&](const char *call, const QString &path) {
        if (qstrcmp(call, "rename") == 0 && path.endsWith(QLatin1String(".new")))
            seen << QStringLiteral("%1 %2").arg(path).arg(int(QFile::permissions(files.folder() + '/' + path)), 0, 16);
        return 0;
    };
    UserSettingManager manager(files.settingsPath(), ownerOnly);
    ASSERT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880001")));
    ASSERT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("pw")));
    const int owner = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(seen, QStringList({QStringLiteral("FuturesVorbek.ini.new %1").arg(owner, 0, 16),
                                 QStringLiteral("FuturesVorbek.ini.secrets.new %1").arg(owner, 0, 16)}));
    EXPECT_EQ(int(QFile::permissions(files.settingsPath())), owner);
    EXPECT_EQ(int(QFile::permissions(files.secretsPath())), owner);
}

} // namespace
