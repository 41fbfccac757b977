#include "manager/UserSettingManager.h"

#include "support/LogCapture.h"
#include "support/OlderSecretForm.h"
#include "support/QtIniFormat.h"
#include "util/SecretCipher.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Option = UserSettingManager::OrderInsertOption;

Option option(const char *id, const char *name, int delayType, int delay)
{
    return Option{QString::fromUtf8(id), QString::fromUtf8(name), delayType, delay};
}

void expectOptions(const QList<Option> &actual, const QList<Option> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].accountId, expected[i].accountId) << i;
        EXPECT_EQ(actual[i].accountName, expected[i].accountName) << i;
        EXPECT_EQ(actual[i].delayType, expected[i].delayType) << i;
        EXPECT_EQ(actual[i].delay, expected[i].delay) << i;
    }
}

TEST(UserSettingManagerTest, MergesOrderInsertOptionsByAccountId)
{
    struct Case
    {
        const char *name;
        QList<QList<Option>> calls;
        QList<Option> expected;
    };
    const Case cases[] = {
        {"new accounts are appended in order",
         {{option("1", "A", 0, 0), option("2", "B", 1, 5)}},
         {option("1", "A", 0, 0), option("2", "B", 1, 5)}},
        {"same account twice in one call keeps one entry with the second's fields",
         {{option("1", "A", 1, 5), option("1", "A", 2, 30)}},
         {option("1", "A", 2, 30)}},
        {"a known account takes the new name, delay type and delay",
         {{option("1", "A", 1, 5), option("2", "B", 0, 0)}, {option("2", "B2", 2, 999)}},
         {option("1", "A", 1, 5), option("2", "B2", 2, 999)}},
        {"ids compare exactly",
         {{option("1", "A", 0, 0)}, {option("01", "A", 1, 1)}},
         {option("1", "A", 0, 0), option("01", "A", 1, 1)}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserSettingManager manager(dir.filePath(QStringLiteral("user.ini")));
        for (const QList<Option> &call : c.calls)
            manager.setUserOrderInsertOption(call);
        expectOptions(manager.orderInsertOptions, c.expected);
    }
}

TEST(UserSettingManagerTest, NameMismatchIsLoggedOnceAndNewNameWins)
{
    QTemporaryDir dir;
    UserSettingManager manager(dir.filePath(QStringLiteral("user.ini")));
    manager.setUserOrderInsertOption({option("1", "旧名", 0, 0)});
    LogCapture log;
    manager.setUserOrderInsertOption({option("1", "新名", 1, 3)});
    EXPECT_EQ(log.count(QStringLiteral("原有的orderinsertoption的accountname：旧名与现有的：新名不匹配！")), 1);
    expectOptions(manager.orderInsertOptions, {option("1", "新名", 1, 3)});
    manager.setUserOrderInsertOption({option("1", "新名", 2, 4)});
    EXPECT_EQ(log.count(QStringLiteral("不匹配")), 1);
}

TEST(UserSettingManagerTest, InstanceIsOneManager)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    UserSettingManager *manager = UserSettingManager::instance();
    EXPECT_EQ(UserSettingManager::instance(), manager);
    EXPECT_TRUE(manager->orderInsertOptions.isEmpty());
    EXPECT_EQ(manager->settings->fileName(), dir.filePath(QStringLiteral("FuturesVorbek.ini")));
    UserSettingManager::releaseInstance();
}

class UserSettingPersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configHome.isValid());
        // Before the manager's first QSettings: user-scope files go here.
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome.path());
    }

    QByteArray settingsFileContent() const
    {
        QFile file(configHome.filePath(QStringLiteral("FuturesVorbek.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir configHome;
};

TEST_F(UserSettingPersistenceTest, LoginEntriesSurviveRestartAndSecretsAreNotInClear)
{
    const QString password = QStringLiteral("S3cret-密码-123");
    const QString authCode = QStringLiteral("AUTHCODE0123456789");
    {
        UserSettingManager manager;
        manager.setUserOrderInsertOption({option("7", "A", 1, 10)});
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kSaveLoginSingleAccountPassword, 1));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAccount, QStringLiteral("880001")));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginPassword, password));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAppId, QStringLiteral("client_app")));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, authCode));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginProductInfo, QStringLiteral("vorbek")));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginSingleAccountBrokerId, QStringLiteral("9001")));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginBrokerId, QStringLiteral("9002")));
    }

    const QByteArray stored = settingsFileContent();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(password.toUtf8()));
    EXPECT_FALSE(stored.contains("S3cret"));
    EXPECT_FALSE(stored.contains(authCode.toUtf8()));
    EXPECT_TRUE(stored.contains("880001"));

    UserSettingManager restarted;
    EXPECT_TRUE(restarted.orderInsertOptions.isEmpty());
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kSaveLoginSingleAccountPassword).toInt(), 1);
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginAccount).toString(), QStringLiteral("880001"));
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginPassword).toString(), password);
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginAppId).toString(), QStringLiteral("client_app"));
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginAuthCode).toString(), authCode);
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginProductInfo).toString(), QStringLiteral("vorbek"));
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginSingleAccountBrokerId).toString(),
              QStringLiteral("9001"));
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginBrokerId).toString(), QStringLiteral("9002"));

    // Only the owner may read the key and the settings.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(restarted.keyFileName()) & others, QFile::Permissions());
    EXPECT_EQ(QFile::permissions(restarted.settings->fileName()) & others, QFile::Permissions());
}

TEST_F(UserSettingPersistenceTest, SameSecretIsStoredDifferentlyEachTime)
{
    UserSettingManager manager;
    manager.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("abc"));
    const QString first = manager.settings->value(UserSettingManager::kLoginPassword).toString();
    manager.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("abc"));
    const QString second = manager.settings->value(UserSettingManager::kLoginPassword).toString();
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("abc"));
}

TEST_F(UserSettingPersistenceTest, SecretWrittenInClearIsReturnedAndEnciphered)
{
    UserSettingManager manager;
    manager.settings->setValue(UserSettingManager::kLoginAuthCode, QStringLiteral("plain-auth"));
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode).toString(), QStringLiteral("plain-auth"));
    EXPECT_FALSE(settingsFileContent().contains("plain-auth"));
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode).toString(), QStringLiteral("plain-auth"));
}

// A secret an older client enciphered is read and stored again in the
// current form, under the key file it shares with the older values.
TEST_F(UserSettingPersistenceTest, SecretInAnOlderClientsFormIsReadAndStoredAgain)
{
    const QByteArray oldKey = OlderSecretForm::key();
    {
        UserSettingManager manager;
        ASSERT_TRUE(OlderSecretForm::writeKeyFile(manager.keyFileName(), oldKey));
        manager.settings->setValue(UserSettingManager::kLoginPassword,
                                   OlderSecretForm::encipher(QStringLiteral("旧口令"), oldKey));
        manager.settings->sync();
    }
    UserSettingManager manager;
    auto log = std::make_unique<LogCapture>();
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令"));
    EXPECT_EQ(log->messages().filter(QStringLiteral("已改为新的加密方式保存")).size(), 1);
    log.reset();
    const QString stored = manager.settings->value(UserSettingManager::kLoginPassword).toString();
    EXPECT_TRUE(stored.startsWith(QLatin1String("aes2:"))) << stored.toStdString();
    EXPECT_TRUE(settingsFileContent().contains("aes2:"));
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令"));
}

// A remembered secret whose prefix was damaged in the file is neither
// returned as a password nor enciphered over as one: it reads as not
// remembered, with one ERROR line, and stays in the file as it was, so that
// with its prefix repaired it still reads as the secret. A secret written in
// clear is still returned and enciphered.
TEST_F(UserSettingPersistenceTest, ASecretWithADamagedPrefixIsKeptAsItIs)
{
    const QString password = QStringLiteral("S3cret-密码-123");
    QString genuine;
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValue(UserSettingManager::kLoginPassword, password));
        genuine = manager.settings->value(UserSettingManager::kLoginPassword).toString();
    }
    ASSERT_TRUE(genuine.startsWith(QLatin1String("aes2:")));
    for (const QString &damaged : {QStringLiteral("aes2;") + genuine.mid(5), QStringLiteral("AES2:") + genuine.mid(5),
                                   QStringLiteral("aes2") + genuine.mid(5)}) {
        SCOPED_TRACE(damaged.left(5).toStdString());
        {
            // As the bytes of the file, which the format hands out as they are.
            UserSettingManager writer;
            writer.settings->setValue(UserSettingManager::kLoginPassword, damaged.toLatin1());
        }
        const QByteArray before = settingsFileContent();
        ASSERT_TRUE(before.contains("\nlogin_password_1=" + damaged.toLatin1() + "\n"));
        UserSettingManager manager;
        LogCapture log;
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword, QStringLiteral("none")).toString(),
                      QStringLiteral("none"));
        }
        EXPECT_EQ(log.countAt(QStringLiteral("像是前缀已损坏的加密值"), LogCapture::Error), 2);
        EXPECT_EQ(settingsFileContent(), before);
        EXPECT_EQ(manager.settings->value(UserSettingManager::kLoginPassword).toByteArray(), damaged.toLatin1());
    }
    {
        UserSettingManager writer;
        writer.settings->setValue(UserSettingManager::kLoginPassword, genuine.toLatin1());
    }
    UserSettingManager repaired;
    EXPECT_EQ(repaired.loginValue(UserSettingManager::kLoginPassword).toString(), password);
    repaired.settings->setValue(UserSettingManager::kLoginPassword, QStringLiteral("aes2024!"));
    EXPECT_EQ(repaired.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("aes2024!"));
    EXPECT_FALSE(settingsFileContent().contains("aes2024!"));
    EXPECT_TRUE(SecretCipher::isCurrentForm(repaired.settings->value(UserSettingManager::kLoginPassword).toString()));
}

// A file an older client wrote through Qt's own format loads: its settings
// as Qt read them, its secrets in the older cipher, in the current one
// (quoted by Qt when its base64 ends in '=') and in clear, quotes and
// escapes and all; the older and the clear ones are stored again enciphered.
TEST_F(UserSettingPersistenceTest, AFileAnOlderClientWroteLoads)
{
    const QByteArray oldKey = OlderSecretForm::key();
    const QString file = configHome.filePath(QStringLiteral("FuturesVorbek.ini"));
    ASSERT_TRUE(OlderSecretForm::writeKeyFile(file + QStringLiteral(".key"), oldKey));
    const QString clearCode = QStringLiteral(" code;\"1\",\\x ");
    QtIniFormat qt(configHome.path());
    {
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
        stored.write(qt.written({
            {QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
            {QLatin1String(UserSettingManager::kLoginAccount), QStringLiteral("880001")},
            {QLatin1String(UserSettingManager::kLoginPassword), OlderSecretForm::encipher(QStringLiteral("旧口令;1"), oldKey)},
            {QLatin1String(UserSettingManager::kLoginAuthCode), clearCode},
            {QStringLiteral("login_phone"), QStringLiteral("880001;202612")},
        }));
    }
    {
        UserSettingManager manager;
        EXPECT_EQ(manager.loginValue(UserSettingManager::kSaveLoginSingleAccountPassword).toInt(), 1);
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAccount).toString(), QStringLiteral("880001"));
        EXPECT_EQ(manager.loginValue(QStringLiteral("login_phone")).toString(), QStringLiteral("880001;202612"));
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令;1"));
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode).toString(), clearCode);
    }
    const QByteArray stored = settingsFileContent();
    EXPECT_FALSE(stored.contains("aes1:"));
    EXPECT_FALSE(stored.contains("code;"));
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令;1"));
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginAuthCode).toString(), clearCode);
    EXPECT_EQ(restarted.loginValue(QStringLiteral("login_phone")).toString(), QStringLiteral("880001;202612"));
}

// A login that remembers no secret (an empty field) does not write over one
// stored that no key reads now, damaged or under a lost key: it may read
// again. Over one that reads, it stores none.
TEST_F(UserSettingPersistenceTest, AnEmptySecretLeavesOneThatCannotBeReadAsItIs)
{
    QByteArray genuine;
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, QStringLiteral("AUTH0001")));
        genuine = manager.settings->value(UserSettingManager::kLoginAuthCode).toByteArray();
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, QString()));
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode, QStringLiteral("none")).toString(), QString());
    }
    EXPECT_TRUE(settingsFileContent().contains("\nlogin_authcode=\n"));
    const QByteArray damaged = "aes2\n" + genuine.mid(5);
    QString keyFile;
    for (const QByteArray &unreadable : {damaged, genuine}) {
        SCOPED_TRACE(unreadable.left(5).toPercentEncoding().constData());
        {
            UserSettingManager writer;
            writer.settings->setValue(UserSettingManager::kLoginAuthCode, unreadable);
            keyFile = writer.keyFileName();
        }
        // The genuine one goes under a key file lost.
        if (unreadable == genuine) {
            ASSERT_TRUE(QFile::rename(keyFile, keyFile + QStringLiteral(".aside")));
        }
        const QByteArray before = settingsFileContent();
        {
            UserSettingManager manager;
            LogCapture log;
            EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, QString()));
            EXPECT_EQ(log.countAt(QStringLiteral("不以空值覆盖"), LogCapture::Info), 1);
        }
        EXPECT_EQ(settingsFileContent(), before);
    }
    ASSERT_TRUE(QFile::remove(keyFile));
    ASSERT_TRUE(QFile::rename(keyFile + QStringLiteral(".aside"), keyFile));
    UserSettingManager recovered;
    EXPECT_EQ(recovered.loginValue(UserSettingManager::kLoginAuthCode).toString(), QStringLiteral("AUTH0001"));
}

TEST_F(UserSettingPersistenceTest, SecretWithLostKeyReadsAsDefault)
{
    QString keyFile;
    {
        UserSettingManager manager;
        manager.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("abc"));
        keyFile = manager.keyFileName();
    }
    ASSERT_TRUE(QFile::remove(keyFile));
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginPassword, QStringLiteral("none")).toString(),
              QStringLiteral("none"));
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginAccount, QStringLiteral("none")).toString(),
              QStringLiteral("none"));
}

TEST_F(UserSettingPersistenceTest, EmptySecretStaysEmpty)
{
    UserSettingManager manager;
    EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginPassword, QString()));
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword, QStringLiteral("d")).toString(), QString());
}

} // namespace
