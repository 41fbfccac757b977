#include "manager/UserSettingManager.h"

#include "manager/UserSettingSecrets.h"
#include "support/LogCapture.h"
#include "support/QtIniFormat.h"
#include "support/UserSettingFiles.h"
#include "util/QtIniText.h"
#include "util/SecretCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);
const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);

std::string shown(const QByteArray &bytes)
{
    return bytes.toPercentEncoding().toStdString();
}

// Nothing of the file's permissions for its group or others.
bool ownerOnly(const QString &path)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    return (QFileInfo(path).permissions() & others) == QFile::Permissions();
}

// The secrets file beside the settings file: what an older client's file
// gives it, what is done with a file in any other form than its own, what
// happens when either file cannot be written, and what is never written
// over.
class UserSettingSecretsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    // A value enciphered under the key file the manager uses.
    QString enciphered(const QString &plain) { return SecretCipher(files.keyPath()).encipher(plain); }
    QString deciphered(const QByteArray &stored)
    {
        QString plain;
        return SecretCipher(files.keyPath()).decipher(QString::fromLatin1(stored), &plain) ? plain
                                                                                           : QStringLiteral("(none)");
    }

    // Fails every call of the given kind on a file whose name starts so
    // while `fail` holds.
    PrivateFile::Faults failing(const char *call, const QString &name)
    {
        return [this, call, name](const char *made, const QString &path) {
            return fail && qstrcmp(made, call) == 0 && path.startsWith(name) ? ENOSPC : 0;
        };
    }

    UserSettingFiles files;
    bool fail = true;
};

// The first access to an older client's file takes its secrets as Qt reads
// them into the secrets file, after a whole copy of the file is kept beside
// it, and Qt writes the settings file without them: Qt (an older client)
// reads every other setting as before and no secret. The next start has
// nothing to take.
TEST_F(UserSettingSecretsFileTest, TheFirstAccessTakesAnOlderFilesSecretsOnce)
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
    {
        LogCapture log;
        UserSettingManager manager;
        EXPECT_EQ(log.messages(), QStringList());
        EXPECT_EQ(manager.loginValue(QStringLiteral("mainWindow/geometry")), QVariant(QRect(1, 2, 300, 400)));
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
        EXPECT_EQ(log.countAt(QStringLiteral("中记住的密码和认证码已移至"), LogCapture::Info), 1);
        EXPECT_EQ(manager.loginValue(kAuthCode).toString(), QStringLiteral("AUTH5"));
        EXPECT_EQ(log.countAt(QStringLiteral("已移至"), LogCapture::Info), 1);
    }
    EXPECT_EQ(files.settingsReadByQt(), expected);
    const QStringList copies = files.besideSettings(QStringLiteral("copy"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(shown(UserSettingFiles::text(copies.first())), shown(older));
    EXPECT_TRUE(ownerOnly(copies.first()));
    // Moved as they stood: values of the current form stay as they were.
    EXPECT_EQ(shown(files.secretsText()),
              shown("login_password_1=" + password.toLatin1() + "\nlogin_authcode=" + authCode.toLatin1() + "\n"));
    const QByteArray settings = files.settingsText();
    const QByteArray secrets = files.secretsText();
    {
        LogCapture log;
        UserSettingManager restarted;
        EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
        EXPECT_EQ(log.messages(), QStringList());
    }
    EXPECT_EQ(files.settingsText(), settings);
    EXPECT_EQ(files.secretsText(), secrets);
    EXPECT_EQ(files.besideSettings(QStringLiteral("copy")).size(), 1);
}

// An older client run after this one finds no secret in the settings file
// and writes what its login remembers there. Those are newer: they take the
// secrets file's place of their names, an empty one included.
TEST_F(UserSettingSecretsFileTest, AnOlderClientsLaterSecretsAreTheOnesRead)
{
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("first")));
        ASSERT_TRUE(manager.setLoginValue(kAuthCode, QStringLiteral("AUTH01")));
        ASSERT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880001")));
    }
    EXPECT_FALSE(files.settingsReadByQt().contains(kPassword));
    ASSERT_TRUE(files.writeSettingsByQt(
        {{kAccount, QStringLiteral("880001")}, {kPassword, enciphered(QStringLiteral("second"))}, {kAuthCode, QString()}}));
    UserSettingManager manager;
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("second"));
    EXPECT_EQ(manager.loginValue(kAuthCode, QStringLiteral("none")).toString(), QString());
    EXPECT_EQ(files.settingsReadByQt(), QVariantMap({{kAccount, QStringLiteral("880001")}}));
    EXPECT_EQ(deciphered(files.storedSecret(kPassword)), QStringLiteral("second"));
    EXPECT_TRUE(files.secretsText().endsWith("login_authcode=\n")) << shown(files.secretsText());
    ASSERT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("third")));
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("third"));
}

// While the secrets cannot be taken out of the settings file (the copy or
// the secrets file cannot be written, or Qt cannot write the settings file
// back), they are read where they are and nothing is written: a save would
// write beside secrets newer than it. Once the files can be written, the
// next access takes them, with one copy of the file.
TEST_F(UserSettingSecretsFileTest, SecretsThatCannotBeTakenStayAndNothingIsWritten)
{
    const QString password = enciphered(QStringLiteral("pw-16-characters"));
    for (const QString &name : {QStringLiteral("FuturesVorbek.ini.copy-"), QStringLiteral("FuturesVorbek.ini.secrets.new-")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(files.secretsPath());
        for (const QString &copy : files.besideSettings(QStringLiteral("copy")))
            ASSERT_TRUE(QFile::remove(copy));
        ASSERT_TRUE(files.writeSettingsByQt({{kAccount, QStringLiteral("880001")}, {kPassword, password}}));
        const QByteArray older = files.settingsText();
        fail = true;
        {
            UserSettingManager manager(files.settingsPath(), failing("write", name));
            LogCapture log;
            EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
            EXPECT_EQ(log.countAt(QStringLiteral("中记住的密码和认证码未能移出"), LogCapture::Error), 1);
            EXPECT_FALSE(manager.setLoginValue(kAccount, QStringLiteral("880002")));
            EXPECT_FALSE(manager.setLoginValue(kPassword, QStringLiteral("new")));
            EXPECT_EQ(log.countAt(QStringLiteral("尚未移出"), LogCapture::Error), 2);
            EXPECT_EQ(files.settingsText(), older);
            EXPECT_FALSE(QFile::exists(files.secretsPath()));
            fail = false;
            EXPECT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880003")));
            EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-16-characters"));
        }
        EXPECT_EQ(files.settingsReadByQt(), QVariantMap({{kAccount, QStringLiteral("880003")}}));
        EXPECT_EQ(shown(files.secretsText()), shown("login_password_1=" + password.toLatin1() + "\n"));
        EXPECT_EQ(files.besideSettings(QStringLiteral("copy")).size(), 1);
    }
}

// A secrets file that is no regular file, or that cannot be read whole, is
// moved aside whole when it is read (never read in part, never written
// through) and read as holding no secret; the user is told, the paths named;
// a secret saved then is stored in a file of its own and reads. One others
// may read is made owner-only when it is read.
TEST_F(UserSettingSecretsFileTest, ASecretsFileThatIsNoRegularFileIsSetAsideWhole)
{
    const QByteArray line = "login_password_1=" + enciphered(QStringLiteral("old")).toLatin1() + "\n";
    const QString target = files.folder() + QStringLiteral("/elsewhere");
    const struct
    {
        const char *name;
        std::function<bool()> make;
        // What the password reads as, the default ("none") when nothing.
        const char *read;
        bool setAside;
    } cases[] = {
        {"this client's form", [&] { return files.writeSecrets(line); }, "old", false},
        {"made readable by others by hand", [&] { return files.writeSecrets(line) && ::chmod(QFile::encodeName(files.secretsPath()).constData(), 0644) == 0; }, "old", false},
        {"too large", [&] { return files.writeSecrets(line + QByteArray(70 * 1024, '#')); }, "none", true},
        {"a folder", [&] { return QDir().mkpath(files.secretsPath()); }, "none", true},
        {"a link", [&] { return files.writeSecrets(line) && QFile::rename(files.secretsPath(), target)
                                && QFile::link(target, files.secretsPath()); }, "none", true},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(files.secretsPath()).constData(), 0600) == 0; }, "none", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        for (const QString &aside : files.besideSettings(QStringLiteral("damaged")))
            ASSERT_TRUE(QFileInfo(aside).isDir() ? QDir(aside).removeRecursively() : QFile::remove(aside));
        QFile::remove(files.secretsPath());
        ASSERT_TRUE(c.make());
        const QFileInfo made(files.secretsPath());
        const QByteArray before = made.isFile() && !made.isSymLink() ? files.secretsText() : QByteArray();
        UserSettingManager manager;
        QSignalSpy told(&manager, &UserSettingManager::notice);
        {
            LogCapture log;
            EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QLatin1String(c.read));
            EXPECT_EQ(log.countAt(QStringLiteral("已整个移至"), LogCapture::Error), c.setAside ? 1 : 0);
            EXPECT_EQ(log.count(QStringLiteral("明文")), 0);
        }
        const QStringList aside = files.besideSettings(QStringLiteral("damaged"));
        ASSERT_EQ(aside.size(), c.setAside ? 1 : 0);
        ASSERT_EQ(told.size(), c.setAside ? 1 : 0);
        if (c.setAside) {
            const QString text = told.first().first().toString();
            EXPECT_TRUE(text.contains(files.secretsPath()) && text.contains(aside.first())) << text.toStdString();
            const QFileInfo moved(aside.first());
            EXPECT_EQ(moved.isSymLink(), made.isSymLink());
            EXPECT_EQ(moved.isDir(), made.isDir());
            if (!before.isEmpty()) {
                EXPECT_EQ(shown(UserSettingFiles::text(aside.first())), shown(before));
            }
            if (made.isSymLink()) {
                EXPECT_EQ(UserSettingFiles::text(target), line);
            }
        }
        EXPECT_EQ(QFile::exists(files.secretsPath()), !c.setAside);
        EXPECT_TRUE(ownerOnly(files.secretsPath()));

        EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("new")));
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("new"));
        EXPECT_TRUE(UserSettingFiles::inSecretsForm(files.secretsText())) << shown(files.secretsText());
        EXPECT_EQ(files.besideSettings(QStringLiteral("damaged")).size(), aside.size());
        EXPECT_EQ(told.size(), aside.size());
    }
}

// An older client's secrets are taken as Qt (that client) reads them, and
// judged once: what is neither deciphered nor a secret a login takes in
// clear is not taken (read as not remembered, the user told where the whole
// copy of the file is), never read as a password in clear; one in clear is
// taken and the copy keeps it enciphered. Among them the cases that once
// cost a secret or sent a wrong password.
TEST_F(UserSettingSecretsFileTest, AnOlderClientsSecretsAreJudgedOnceAsQtReadsThem)
{
    const QByteArray quoted = enciphered(QStringLiteral("pw-16-characters")).toLatin1();
    ASSERT_TRUE(quoted.endsWith('='));
    const QByteArray cut = enciphered(QStringLiteral("pw")).toLatin1();
    const QByteArray head = "[General]\nlogin_account=880001\n";
    const QByteArray tail = "login_productInfo=vk\nlogin_appid=app\n";
    const struct
    {
        const char *name;
        QByteArray value;
        const char *read;
    } cases[] = {
        {"the current form in Qt's quotes", '"' + quoted + '"', "pw-16-characters"},
        {"in clear", "pw-in-clear", "pw-in-clear"},
        {"a quoted secret broken over two lines with a damaged byte",
         '"' + quoted.left(20) + "\n" + quoted.mid(20, 10) + "#" + quoted.mid(31) + '"', "none"},
        {"a quoted secret broken over two lines, its closing quote damaged",
         '"' + quoted.left(20) + "\n" + quoted.mid(20) + 'x', "none"},
        {"an enciphered 2-character secret with its prefix lost", cut.mid(5), "none"},
        {"a damaged prefix on a value cut to 30 characters", "aes2;" + cut.mid(5, 25), "none"},
        {"cut short after its first letter by a line break", "a\n" + cut.mid(1), "none"},
        {"cut short by a comment", "ae;" + cut.mid(3), "none"},
        {"longer than a password field", QByteArray(41, 'x'), "none"},
        {"a list", "pw,1", "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(files.secretsPath());
        for (const QString &copy : files.besideSettings(QStringLiteral("copy")))
            ASSERT_TRUE(QFile::remove(copy));
        const QByteArray older = head + "login_password_1=" + c.value + "\n" + tail;
        ASSERT_TRUE(files.writeSettings(older));
        QVariantMap expected = files.settingsReadByQt();
        expected.remove(kPassword);
        UserSettingManager manager;
        QSignalSpy told(&manager, &UserSettingManager::notice);
        LogCapture log;
        EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QLatin1String(c.read));
        const bool keptOut = qstrcmp(c.read, "none") == 0;
        EXPECT_EQ(log.count(QStringLiteral("明文保存")), qstrcmp(c.read, "pw-in-clear") == 0 ? 1 : 0);
        const QStringList copies = files.besideSettings(QStringLiteral("copy"));
        ASSERT_EQ(copies.size(), 1);
        if (qstrcmp(c.read, "pw-in-clear") == 0) {
            // No copy keeps it in clear once it is taken: enciphered there.
            QtIniFormat qt(files.folder());
            QVariantMap copied = qt.read(UserSettingFiles::text(copies.first()));
            EXPECT_EQ(deciphered(copied.take(kPassword).toString().toLatin1()), QStringLiteral("pw-in-clear"));
            QVariantMap olderRead = qt.read(older);
            olderRead.remove(kPassword);
            EXPECT_EQ(copied, olderRead);
            EXPECT_FALSE(UserSettingFiles::text(copies.first()).contains("pw-in-clear"));
        } else {
            EXPECT_EQ(shown(UserSettingFiles::text(copies.first())), shown(older));
        }
        ASSERT_EQ(told.size(), keptOut ? 1 : 0);
        if (keptOut) {
            EXPECT_TRUE(told.first().first().toString().contains(copies.first()));
        }
        // Every other setting as Qt (the older client) read it, no secret.
        EXPECT_EQ(files.settingsReadByQt(), expected);
        EXPECT_FALSE(manager.contains(kPassword) && keptOut);
        // A new secret saved reads.
        EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("new")));
        UserSettingManager restarted;
        EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("new"));
    }
}

// Settings in a folder not made yet hold no secret, and the first secret
// saved makes the folder and is stored: a missing folder holds no file, not
// one that cannot be read.
TEST_F(UserSettingSecretsFileTest, AFolderNotMadeYetHoldsNoSecretUntilOneIsSaved)
{
    // A process's first reading removes (and logs) the memory folders other
    // processes left as they ended without cleaning up, as the children of
    // other tests running meanwhile do: done before the log is watched.
    QtIniText::Read unused;
    QString error;
    ASSERT_TRUE(QtIniText::read(QByteArray(), &unused, &error)) << error.toStdString();
    UserSettingManager manager(files.folder() + QStringLiteral("/new/FuturesVorbek.ini"));
    LogCapture log;
    EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QStringLiteral("none"));
    EXPECT_TRUE(manager.setLoginValue(kAuthCode, QString()));
    EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("pw")));
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw"));
    EXPECT_EQ(log.messages(), QStringList());
}

// The secrets file and a settings file made new are their owner's alone
// from their making, before their first byte is written, whatever the umask.
TEST_F(UserSettingSecretsFileTest, NewFilesAreOwnerOnlyFromTheirMaking)
{
    QStringList seen;
    const auto ownerOnly = [&](const char *call, const QString &path) {
        if (qstrcmp(call, "made") == 0) {
            const QFileInfo made(files.folder() + '/' + path);
            seen << QStringLiteral("%1 %2 %3")
                        .arg(path.left(path.indexOf(QLatin1String(".new-")) + 5))
                        .arg(int(made.permissions()), 0, 16)
                        .arg(made.size());
        }
        return 0;
    };
    UserSettingManager manager(files.settingsPath(), ownerOnly);
    const mode_t umask = ::umask(0);
    const bool stored = manager.setLoginValue(kAccount, QStringLiteral("880001"))
                        && manager.setLoginValue(kPassword, QStringLiteral("pw"));
    ::umask(umask);
    ASSERT_TRUE(stored);
    const int owner = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(seen.join(QStringLiteral("; ")),
              QStringLiteral("FuturesVorbek.ini.new- %1 0; FuturesVorbek.ini.secrets.new- %1 0").arg(owner, 0, 16))
        << seen.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(int(QFile::permissions(files.settingsPath())), owner);
    EXPECT_EQ(int(QFile::permissions(files.secretsPath())), owner);
}

} // namespace

// The previous version set a secrets file in Qt's quotes aside whole, which
// this version reads. While the live file holds no secret and the login is
// to be remembered, the secrets of the newest set-aside file are taken back,
// once, when this version reads that file whole: the trader told where from,
// the live file written in the one form. Not when remembering is off, not
// from a file set aside that does not read whole (nor from an older one
// behind it), and not over a secret the live file holds.
TEST_F(UserSettingSecretsFileTest, ThePreviousVersionsSetAsideSecretsAreTakenBackOnce)
{
    const QByteArray password = enciphered(QStringLiteral("pw-16-characters")).toLatin1();
    const QByteArray code = enciphered(QStringLiteral("AUTH5")).toLatin1();
    ASSERT_TRUE(password.endsWith('='));
    const QByteArray quoted = "login_password_1=\"" + password + "\"\nlogin_authcode=" + code + "\n";
    const QString newest = files.secretsPath() + QStringLiteral(".damaged-20200102000000");
    const QString older = files.secretsPath() + QStringLiteral(".damaged-20200101000000");
    const struct
    {
        const char *name;
        int remember;
        QByteArray newest;
        QByteArray live;
        const char *read;
    } cases[] = {
        {"the previous version's file set aside", 1, quoted, QByteArray(), "pw-16-characters"},
        {"the live file with no secret remembered", 1, quoted, "login_password_1=\nlogin_authcode=\n", "pw-16-characters"},
        {"remembering off", 0, quoted, QByteArray(), "none"},
        {"the newest not read whole", 1, "# mine\n" + quoted, QByteArray(), "none"},
        {"a secret in the live file", 1, quoted, "login_password_1=" + enciphered(QStringLiteral("live")).toLatin1() + "\n",
         "live"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(files.secretsPath());
        for (const QString &aside : files.besideSettings(QStringLiteral("damaged")))
            ASSERT_TRUE(QFile::remove(aside));
        ASSERT_TRUE(files.writeSettingsByQt(
            {{kAccount, QStringLiteral("880001")},
             {QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), c.remember}}));
        for (const auto &file : {std::make_pair(older, quoted), std::make_pair(newest, c.newest)}) {
            QFile aside(file.first);
            ASSERT_TRUE(aside.open(QIODevice::WriteOnly) && aside.write(file.second) == file.second.size());
        }
        if (!c.live.isEmpty()) {
            ASSERT_TRUE(files.writeSecrets(c.live));
        }
        const bool takenBack = qstrcmp(c.read, "pw-16-characters") == 0;
        {
            UserSettingManager manager;
            QSignalSpy told(&manager, &UserSettingManager::notice);
            EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QLatin1String(c.read));
            ASSERT_EQ(told.size(), takenBack ? 1 : 0);
            if (takenBack) {
                const QString text = told.first().first().toString();
                EXPECT_TRUE(text.contains(newest) && text.contains(QStringLiteral("取回"))) << text.toStdString();
                EXPECT_EQ(manager.loginValue(kAuthCode).toString(), QStringLiteral("AUTH5"));
                EXPECT_TRUE(UserSettingFiles::inSecretsForm(files.secretsText())) << shown(files.secretsText());
            }
        }
        UserSettingManager restarted;
        QSignalSpy told(&restarted, &UserSettingManager::notice);
        EXPECT_EQ(restarted.loginValue(kPassword, QStringLiteral("none")).toString(), QLatin1String(c.read));
        EXPECT_EQ(told.size(), 0);
        EXPECT_EQ(files.besideSettings(QStringLiteral("damaged")).size(), 2);
    }
}
