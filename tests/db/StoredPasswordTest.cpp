#include "db/LocalDBManager.h"

#include "LocalDbTest.h"
#include "LogCapture.h"
#include "SqliteFile.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const char *const kBuiltInPassPhrase = "pvkrmzqtwlxhbn";

CustomAccount account(const QString &name, const QString &password)
{
    CustomAccount a;
    a.main_accname = "trader";
    a.broker_id = 3;
    a.account_name = name;
    a.account_password = password;
    a.appid = "client_app_1.0";
    a.auth_code = "AUTHCODE0000001";
    a.product_info = "vk";
    a.memo = "202406";
    a.ratio = 2.0;
    a.selected = true;
    return a;
}

QString storedPassword(SqliteFile &file, int id)
{
    return file.value(QStringLiteral("select account_password from CustomAccount where id = %1").arg(id)).toString();
}

// What openssl makes of the zero-padded UTF-8 bytes under the MD5-derived key.
QString opensslStoredForm(const QString &openssl, const QString &password)
{
    QByteArray plain = password.toUtf8();
    if (plain.size() % 16 != 0)
        plain.append(QByteArray(16 - plain.size() % 16, '\0'));
    const QByteArray key = QCryptographicHash::hash(QByteArray(kBuiltInPassPhrase), QCryptographicHash::Md5);
    QProcess process;
    process.start(openssl, {"enc", "-aes-128-ecb", "-K", QString::fromLatin1(key.toHex()), "-nosalt", "-nopad"});
    process.write(plain);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return QString::fromLatin1(process.readAllStandardOutput().toBase64());
}

} // namespace

TEST(StoredPasswordTest, StoredFormLengths)
{
    struct Case
    {
        QString password;
        int storedLength;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 24},
        {QString(16, 'x'), 24},
        {QString(17, 'x'), 44},
        {QString(32, 'x'), 44},
        {QString(33, 'x'), 64},
        // 16 UTF-8 bytes in 6 characters.
        {QString::fromUtf8("交易密码1a"), 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(LocalDBManager::encryptPassword(c.password, QString()).size(), c.storedLength);
    }
    EXPECT_EQ(LocalDBManager::encryptPassword("secret", QString()),
              LocalDBManager::encryptPassword("secret", kBuiltInPassPhrase));
    EXPECT_NE(LocalDBManager::encryptPassword("secret", QString()),
              LocalDBManager::encryptPassword("secret", "another phrase"));
}

TEST_F(StartedDbTest, StoredPasswordColumnMatchesOpenssl)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";

    const QStringList passwords = {"a", "abcdefghijklmnop", "abcdefghijklmnopq", QString::fromUtf8("交易密码123")};
    SqliteFile file(databasePath());
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.toStdString());
        CustomAccount a = account("acc", password);
        ASSERT_TRUE(db()->insertCustomAccount(&a));
        EXPECT_EQ(a.account_password, password);
        EXPECT_EQ(storedPassword(file, a.id), opensslStoredForm(openssl, password));
    }
}

TEST_F(StartedDbTest, AccountsRoundTripWithEnciphering)
{
    CustomAccount chinese = account("8001", QString::fromUtf8("交易密码123"));
    CustomAccount longOne = account("8002", QString(40, 'L'));
    ASSERT_TRUE(db()->insertCustomAccount(&chinese));
    ASSERT_TRUE(db()->insertCustomAccount(&longOne));
    EXPECT_EQ(chinese.id, 1);
    EXPECT_EQ(longOne.id, 2);

    SqliteFile file(databasePath());
    EXPECT_NE(storedPassword(file, 1), chinese.account_password);

    const QList<CustomAccount> rows = db()->getCustomAccount();
    ASSERT_EQ(rows.size(), 2);
    const CustomAccount &read = rows[0];
    EXPECT_EQ(read.account_password, QString::fromUtf8("交易密码123"));
    EXPECT_EQ(read.main_accname, "trader");
    EXPECT_EQ(read.broker_id, 3);
    EXPECT_EQ(read.account_name, "8001");
    EXPECT_EQ(read.appid, "client_app_1.0");
    EXPECT_EQ(read.auth_code, "AUTHCODE0000001");
    EXPECT_EQ(read.product_info, "vk");
    EXPECT_EQ(read.memo, "202406");
    EXPECT_EQ(read.ratio, 2.0);
    EXPECT_TRUE(read.selected);
    EXPECT_EQ(rows[1].account_password, QString(40, 'L'));

    CustomAccount changed = read;
    changed.account_password = "new-password";
    ASSERT_TRUE(db()->updateCustomAccount(changed));
    EXPECT_EQ(storedPassword(file, 1), LocalDBManager::encryptPassword("new-password", QString()));
    EXPECT_EQ(db()->getCustomAccount().first().account_password, "new-password");

    ASSERT_TRUE(db()->deleteCustomAccount(changed));
    EXPECT_EQ(db()->getCustomAccount().size(), 1);
}

TEST_F(StartedDbTest, LegacyPlainPasswordIsReadAndStoredAgainEnciphered)
{
    const QStringList plains = {
        "abcdefghij0123456789",              // 20 characters
        "averyveryverylongpassword",         // longer than any plain an old reader would accept
        "QWxhZGRpbjpvcGVuIHNlc2FtZQ==",      // base64, but not of whole cipher blocks
        "AAAAAAAAAAAAAAAAAAAAAA==",          // base64 of one block that has no valid padding
        QString::fromUtf8("密码"),
    };
    {
        SqliteFile file(databasePath());
        for (const QString &plain : plains)
            ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password) VALUES ('old', ?)",
                                {plain}),
                      QString());
    }

    QStringList read;
    for (const CustomAccount &a : db()->getCustomAccount())
        read << a.account_password;
    EXPECT_EQ(read, plains);

    SqliteFile file(databasePath());
    QStringList stored;
    for (int id = 1; id <= plains.size(); ++id) {
        stored << storedPassword(file, id);
        EXPECT_EQ(stored.last(), LocalDBManager::encryptPassword(plains[id - 1], QString()));
    }

    // The second read deciphers and writes nothing back.
    read.clear();
    for (const CustomAccount &a : db()->getCustomAccount())
        read << a.account_password;
    EXPECT_EQ(read, plains);
    for (int id = 1; id <= plains.size(); ++id)
        EXPECT_EQ(storedPassword(file, id), stored[id - 1]);
}

TEST_F(StartedDbTest, EmptyPasswordStaysEmpty)
{
    CustomAccount a = account("empty", QString());
    ASSERT_TRUE(db()->insertCustomAccount(&a));
    SqliteFile file(databasePath());
    EXPECT_EQ(storedPassword(file, a.id), QString());
    EXPECT_EQ(db()->getCustomAccount().first().account_password, QString());
}

TEST_F(StartedDbTest, BoundValuesNeverReachTheLog)
{
    const QString password = "Pw-Secret-4711";
    const QString authCode = "AUTH-Code-0815";
    const QString enciphered = LocalDBManager::encryptPassword(password, QString());

    el::Loggers::setVerboseLevel(1);
    LogCapture *log = LogCapture::install();
    CustomAccount a = account("secret-holder", password);
    a.auth_code = authCode;
    ASSERT_TRUE(db()->insertCustomAccount(&a));
    ASSERT_TRUE(db()->updateCustomAccount(a));
    ASSERT_EQ(db()->getCustomAccount().size(), 1);
    {
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec("DROP TABLE CustomAccount"), QString());
    }
    EXPECT_FALSE(db()->insertCustomAccount(&a));
    EXPECT_FALSE(db()->updateCustomAccount(a));
    const QStringList lines = log->lines();
    LogCapture::uninstall();
    el::Loggers::setVerboseLevel(0);

    // The statements are traced, their values are not.
    EXPECT_TRUE(lines.join('\n').contains("INSERT INTO")) << lines.join('\n').toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
        EXPECT_FALSE(line.contains(authCode)) << line.toStdString();
        EXPECT_FALSE(line.contains(enciphered)) << line.toStdString();
        EXPECT_FALSE(line.contains("secret-holder")) << line.toStdString();
    }
}
