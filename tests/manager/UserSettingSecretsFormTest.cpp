#include "manager/UserSettingManager.h"

#include "manager/UserSettingSecrets.h"
#include "support/LogCapture.h"
#include "support/QtIniFormat.h"
#include "support/UserSettingFiles.h"
#include "util/SecretCipher.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);
const QString kPlainPassword = QStringLiteral("pw-16-characters");
const QString kPlainCode = QStringLiteral("AUTH5");

std::string shown(const QByteArray &bytes)
{
    return bytes.toPercentEncoding().toStdString();
}

// The secrets file read as Qt reads an INI file and written again in the one
// form: what a version of this client wrote, what a hand changes in it, and
// what no key reads.
class UserSettingSecretsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        SecretCipher cipher(files.keyPath());
        password = cipher.encipher(kPlainPassword).toLatin1();
        code = cipher.encipher(kPlainCode).toLatin1();
        // Qt quotes a value whose base64 ends in '=' padding.
        ASSERT_TRUE(password.endsWith('=') && !code.endsWith('='));
        oneForm = "login_password_1=" + password + "\nlogin_authcode=" + code + "\n";
    }

    // The settings other than the secrets Qt reads of a secrets file.
    QVariantMap othersOf(const QByteArray &text)
    {
        QVariantMap others = qt.read(text);
        others.remove(kPassword);
        others.remove(kAuthCode);
        return others;
    }

    UserSettingFiles files;
    QtIniFormat qt{files.folder()};
    QByteArray password;
    QByteArray code;
    QByteArray oneForm;
};

} // namespace

// The previous version moved an older client's secrets into the secrets
// file by copying the settings file's lines as Qt wrote them: the password
// in quotes. Both secrets read, and the file is written again in the one
// form.
TEST_F(UserSettingSecretsFormTest, ThePreviousVersionsFileReadsBothSecrets)
{
    const QByteArray previous =
        "login_password_1=" + qt.writtenValue(QString::fromLatin1(password)) + "\nlogin_authcode="
        + qt.writtenValue(QString::fromLatin1(code)) + "\n";
    ASSERT_EQ(previous, "login_password_1=\"" + password + "\"\nlogin_authcode=" + code + "\n");
    ASSERT_TRUE(files.writeSecrets(previous));
    {
        UserSettingManager manager;
        QSignalSpy told(&manager, &UserSettingManager::notice);
        EXPECT_EQ(manager.loginValue(kPassword).toString(), kPlainPassword);
        EXPECT_EQ(manager.loginValue(kAuthCode).toString(), kPlainCode);
        EXPECT_EQ(told.size(), 0);
    }
    EXPECT_EQ(shown(files.secretsText()), shown(oneForm));
    EXPECT_TRUE(files.besideSettings(QStringLiteral("damaged")).isEmpty());
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(kPassword).toString(), kPlainPassword);
    EXPECT_EQ(restarted.loginValue(kAuthCode).toString(), kPlainCode);
}

// Every hand edit that changes no value as Qt reads the file keeps both
// secrets, and the file is written again in the one form, a setting of a
// name this client does not know kept as Qt reads it. A line Qt reads as no
// setting (a '#' comment) may have been a secret's: the file as it stood is
// kept beside it first, and the user told.
TEST_F(UserSettingSecretsFormTest, TheEditsThatChangeNoValueKeepBothSecrets)
{
    const QByteArray p = "login_password_1";
    const QByteArray c = "login_authcode";
    QByteArray crlf = oneForm;
    crlf.replace("\n", "\r\n");
    const struct
    {
        const char *name;
        QByteArray text;
        bool keptBeside;
    } edits[] = {
        {"a space before '='", p + " =" + password + "\n" + c + " =" + code + "\n", false},
        {"a space after '='", p + "= " + password + "\n" + c + "= " + code + "\n", false},
        {"a tab before '='", p + "\t=" + password + "\n" + c + "\t=" + code + "\n", false},
        {"a tab after '='", p + "=\t" + password + "\n" + c + "=\t" + code + "\n", false},
        {"a trailing space", p + "=" + password + " \n" + c + "=" + code + " \n", false},
        {"a ';' comment", "; mine\n" + oneForm, false},
        {"a '#' comment", "# mine\n" + oneForm, true},
        {"a ';' comment after a value", p + "=" + password + " ; mine\n" + c + "=" + code + "\n", false},
        {"CRLF line ends", crlf, false},
        {"[General] on top", "[General]\n" + oneForm, false},
        {"a group after", oneForm + "[grp]\nkey=1\n", false},
        {"a duplicate line", oneForm + p + "=" + password + "\n", false},
        {"a blank line first", "\n" + oneForm, false},
        {"a blank line last", oneForm + "\n", false},
        {"no final newline", oneForm.chopped(1), false},
        {"quoted values", p + "=\"" + password + "\"\n" + c + "=\"" + code + "\"\n", false},
        {"an extra key", oneForm + "mine=1\n", false},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.name);
        for (const QString &beside : files.besideSettings(QStringLiteral("damaged")))
            ASSERT_TRUE(QFile::remove(beside));
        ASSERT_TRUE(files.writeSecrets(edit.text));
        const QVariantMap others = othersOf(edit.text);
        {
            UserSettingManager manager;
            QSignalSpy told(&manager, &UserSettingManager::notice);
            EXPECT_EQ(manager.loginValue(kPassword).toString(), kPlainPassword);
            EXPECT_EQ(manager.loginValue(kAuthCode).toString(), kPlainCode);
            EXPECT_EQ(told.size(), edit.keptBeside ? 1 : 0);
        }
        EXPECT_TRUE(UserSettingFiles::inSecretsForm(files.secretsText())) << shown(files.secretsText());
        EXPECT_EQ(othersOf(files.secretsText()), others);
        const QStringList beside = files.besideSettings(QStringLiteral("damaged"));
        ASSERT_EQ(beside.size(), edit.keptBeside ? 1 : 0);
        if (edit.keptBeside) {
            EXPECT_EQ(shown(UserSettingFiles::text(beside.first())), shown(edit.text));
        }
        UserSettingManager restarted;
        EXPECT_EQ(restarted.loginValue(kPassword).toString(), kPlainPassword);
        EXPECT_EQ(restarted.loginValue(kAuthCode).toString(), kPlainCode);
    }
}

// A secret whose value, as Qt reads it, is neither enciphered under the key
// nor a secret in clear is that secret's loss alone: the other secret reads,
// the file as it stood is kept beside it, the user is told once which secret
// and where, and the file is written again without it. An edit that moves a
// secret's name (a section over it, a byte-order mark before the first
// line, a NUL in it: a name is the whole of Qt's key) makes a setting of
// another name, which is kept as it stands and is no secret.
TEST_F(UserSettingSecretsFormTest, ASecretThatCannotBeReadIsThatSecretsLossAlone)
{
    const QByteArray neither[] = {
        password + " # mine",
        "aes2;" + password.mid(5),
        "a,b",
        "@Invalid()",
        "aes1:" + password.mid(5),
        QByteArray(41, 'x'),
    };
    for (const bool damagePassword : {true, false}) {
        for (const QByteArray &value : neither) {
            SCOPED_TRACE(shown(value) + (damagePassword ? " as the password" : " as the code"));
            for (const QString &beside : files.besideSettings(QStringLiteral("damaged")))
                ASSERT_TRUE(QFile::remove(beside));
            const QByteArray kept = damagePassword ? "login_authcode=" + code : "login_password_1=" + password;
            const QByteArray damaged = (damagePassword ? "login_password_1=" : "login_authcode=") + value;
            const QByteArray text = damaged + "\n" + kept + "\n";
            ASSERT_TRUE(files.writeSecrets(text));
            UserSettingManager manager;
            QSignalSpy told(&manager, &UserSettingManager::notice);
            const QString lost = damagePassword ? kPassword : kAuthCode;
            EXPECT_EQ(manager.loginValue(lost, QStringLiteral("none")).toString(), QStringLiteral("none"));
            EXPECT_EQ(manager.loginValue(damagePassword ? kAuthCode : kPassword).toString(),
                      damagePassword ? kPlainCode : kPlainPassword);
            const QStringList beside = files.besideSettings(QStringLiteral("damaged"));
            ASSERT_EQ(beside.size(), 1);
            EXPECT_EQ(shown(UserSettingFiles::text(beside.first())), shown(text));
            ASSERT_EQ(told.size(), 1);
            const QString notice = told.first().first().toString();
            EXPECT_TRUE(notice.contains(lost) && notice.contains(beside.first())) << notice.toStdString();
            EXPECT_EQ(shown(files.secretsText()), shown(kept + "\n"));
            EXPECT_FALSE(manager.contains(lost));
            EXPECT_EQ(told.size(), 1);
        }
    }
    const struct
    {
        const char *name;
        QByteArray text;
        QString otherName;
    } moved[] = {
        {"a section over it", "[grp]\nlogin_password_1=" + password + "\n", QStringLiteral("grp/login_password_1")},
        {"a byte-order mark", "\xef\xbb\xbf" + oneForm, QStringLiteral("\u00ef\u00bb\u00bflogin_password_1")},
        {"a NUL in its name", QByteArray("login_password_1\0junk=", 22) + password + "\n", QString()},
    };
    for (const auto &c : moved) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(files.writeSecrets(c.text));
        const QVariantMap others = othersOf(c.text);
        ASSERT_EQ(others.size(), 1);
        EXPECT_TRUE(c.otherName.isEmpty() || others.contains(c.otherName)) << others.firstKey().toStdString();
        UserSettingManager manager;
        EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QStringLiteral("none"));
        EXPECT_TRUE(UserSettingFiles::inSecretsForm(files.secretsText())) << shown(files.secretsText());
        EXPECT_EQ(othersOf(files.secretsText()), others);
        EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QStringLiteral("none"));
    }
}

// A secret written in clear, or in the older cipher's form, in the secrets
// file (the previous version copied whatever the settings file held) reads,
// and is written again enciphered in the current form.
TEST_F(UserSettingSecretsFormTest, ASecretInClearInTheSecretsFileIsReadAndEnciphered)
{
    ASSERT_TRUE(files.writeSecrets("login_password_1=plain-pw\nlogin_authcode=" + code + "\n"));
    {
        UserSettingManager manager;
        LogCapture log;
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("plain-pw"));
        EXPECT_EQ(log.countAt(QStringLiteral("以明文保存，已改为加密保存"), LogCapture::Info), 1);
    }
    EXPECT_FALSE(files.secretsText().contains("plain-pw"));
    EXPECT_TRUE(SecretCipher::isCurrentForm(QString::fromLatin1(files.storedSecret(kPassword))));
    EXPECT_EQ(files.storedSecret(kAuthCode), code);
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("plain-pw"));
}

// One damage, one file set aside, told once. A file with a line Qt cannot
// read and nothing else to write again, one with a key Qt writes back as a
// line it cannot read or under the password's name, one whose two secrets
// are both damaged: four starts, each reading ten times as the login dialog
// does, leave one copy of the file as it stood, one notice, and the file in
// the one form, read whole. Where the file cannot be replaced (its rename
// refused), that copy stays the one, and the damage is told once a run.
TEST_F(UserSettingSecretsFormTest, OneDamageIsSetAsideOnceAndToldOnce)
{
    const QByteArray withKeys = "login_password_1=" + password + "\n/login_password_1=pw-beside\n";
    const struct
    {
        const char *name;
        QByteArray text;
        // What the password and the code read as: "none" for nothing.
        const char *password;
        const char *code;
        bool renameRefused;
    } cases[] = {
        {"a '#' line and a setting of another name", "# mine\nmine=1\n", "none", "none", false},
        {"a key Qt writes back as a line it cannot read", oneForm + "a/b/=x\n", "pw-16-characters", "AUTH5", false},
        {"a key Qt writes back under the password's name", withKeys, "pw-16-characters", "none", false},
        {"both secrets damaged, and a '#' line", "# mine\nlogin_password_1=a,b\nlogin_authcode=" + code + " x\n", "none",
         "none", false},
        {"a '#' line, the rename refused", "# mine\n" + oneForm, "pw-16-characters", "AUTH5", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &beside : files.besideSettings(QStringLiteral("damaged")))
            ASSERT_TRUE(QFile::remove(beside));
        ASSERT_TRUE(files.writeSecrets(c.text));
        const PrivateFile::Faults renameRefused = [&c](const char *call, const QString &path) {
            return c.renameRefused && qstrcmp(call, "rename") == 0 && path.startsWith(QLatin1String("FuturesVorbek.ini.secrets.new-"))
                       ? EACCES
                       : 0;
        };
        int told = 0;
        for (int start = 0; start < 4; ++start) {
            UserSettingManager manager(files.settingsPath(), renameRefused);
            QObject::connect(&manager, &UserSettingManager::notice, [&](const QString &) { ++told; });
            for (int read = 0; read < 10; ++read) {
                EXPECT_EQ(manager.loginValue(read % 2 ? kAuthCode : kPassword, QStringLiteral("none")).toString(),
                          QString::fromLatin1(read % 2 ? c.code : c.password));
            }
        }
        const QStringList beside = files.besideSettings(QStringLiteral("damaged"));
        ASSERT_EQ(beside.size(), 1);
        EXPECT_EQ(shown(UserSettingFiles::text(beside.first())), shown(c.text));
        EXPECT_EQ(told, c.renameRefused ? 4 : 1);
        if (c.renameRefused) {
            EXPECT_EQ(files.secretsText(), c.text);
            continue;
        }
        EXPECT_TRUE(UserSettingFiles::inSecretsForm(files.secretsText())) << shown(files.secretsText());
        EXPECT_FALSE(files.secretsText().contains("pw-beside"));
    }
}

// Keys beside a secret: one below its name ("login_password_1/note") stays
// when the secret is written again, taken out of the settings file or
// forgotten; one Qt writes back under its name ("/login_password_1") is
// never read as the password: the settings file as it stood is kept beside
// it, the trader told, and the key goes.
TEST_F(UserSettingSecretsFormTest, KeysBesideASecretAreKeptOrNeverTakenForIt)
{
    const QString note = QStringLiteral("login_password_1/note");
    ASSERT_TRUE(files.writeSecrets(oneForm + "[login_password_1]\nnote=keep me\n"));
    ASSERT_TRUE(files.writeSettings("[General]\nlogin_account=880001\nlogin_password_1=pw-older\n"
                                    "save_login_singleaccount_password=1\n\n[login_password_1]\nnote=mine too\n"));
    {
        UserSettingManager manager;
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-older"));
        EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("pw-new")));
        EXPECT_TRUE(manager.setLoginValues({}, {kAuthCode}));
    }
    EXPECT_EQ(qt.read(files.secretsText()).value(note).toString(), QStringLiteral("keep me"));
    EXPECT_EQ(files.settingsReadByQt().value(note).toString(), QStringLiteral("mine too"));
    EXPECT_FALSE(files.settingsReadByQt().contains(kPassword));
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("pw-new"));

    const QByteArray beside = "/login_password_1=pw-beside\n" + files.settingsText();
    ASSERT_TRUE(files.writeSettings(beside));
    for (const QString &copy : files.besideSettings(QStringLiteral("copy")))
        ASSERT_TRUE(QFile::remove(copy));
    {
        UserSettingManager manager;
        QStringList told;
        QObject::connect(&manager, &UserSettingManager::notice, [&](const QString &text) { told << text; });
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-new"));
        EXPECT_TRUE(manager.setLoginValue(QStringLiteral("login_appid"), QStringLiteral("app")));
        EXPECT_TRUE(manager.setLoginValue(QStringLiteral("login_appid"), QStringLiteral("app2")));
        ASSERT_EQ(told.size(), 1);
        const QStringList copies = files.besideSettings(QStringLiteral("copy"));
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(told.first().contains(copies.first())) << told.first().toStdString();
        EXPECT_EQ(shown(UserSettingFiles::text(copies.first())), shown(beside));
    }
    EXPECT_FALSE(files.settingsReadByQt().contains(kPassword));
    EXPECT_EQ(files.settingsReadByQt().value(note).toString(), QStringLiteral("mine too"));
    UserSettingManager again;
    EXPECT_EQ(again.loginValue(kPassword).toString(), QStringLiteral("pw-new"));
}
