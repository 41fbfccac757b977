/*
 * Exercises how account passwords and authentication codes are stored in CustomAccount and read
 * back. Most tests write rows through LocalDBManager or straight into the file, read the accounts,
 * and then look at the raw column through a separate SqliteFile connection. Reading is not
 * passive: getCustomAccount() stores older forms again in the current one, so the order of reads
 * and raw checks matters. The key file beside the database is replaced, damaged or moved in some
 * tests, and its path is set again after each such change.
 */
#include "db/LocalDBManager.h"

#include "LocalDbTest.h"
#include "support/LogCapture.h"
#include "support/OlderSecretForm.h"
#include "SqliteFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <easylogging++.h>

#include <gtest/gtest.h>
#include <memory>

namespace {

// opensslStoredForm() hashes this phrase into its key, and its result must equal that of
// legacyEncryptPassword(), so the two have to agree on the phrase.
const char *const kBuiltInPassPhrase = "pvkrmzqtwlxhbn";

// Fills the fields with values that differ from a default account, so that a column lost on the
// way to the file or back shows up in a comparison.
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
    // Padding counts UTF-8 bytes, not characters: "a" gets 15 zero bytes, 16 letters get none, 17
    // letters get 15 to make 32.
    QByteArray plain = password.toUtf8();
    if (plain.size() % 16 != 0)
        plain.append(QByteArray(16 - plain.size() % 16, '\0'));
    // MD5 gives 16 bytes, just the size of an AES-128 key; openssl takes them as 32 hex digits.
    const QByteArray key = QCryptographicHash::hash(QByteArray(kBuiltInPassPhrase), QCryptographicHash::Md5);
    QProcess process;
    // The input is already whole blocks, and -nopad keeps openssl from adding a padding block that
    // the old form does not have.
    process.start(openssl, {"enc", "-aes-128-ecb", "-K", QString::fromLatin1(key.toHex()), "-nosalt", "-nopad"});
    process.write(plain);
    // openssl reads its input to the end, so without closing the channel it would not finish.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return QString::fromLatin1(process.readAllStandardOutput().toBase64());
}

} // namespace

// Enciphering the same password twice must give two different texts, both marked by the "aes2:"
// prefix. Later tests build on this: if a stored text is unchanged after a read, it was not
// written again.
TEST_F(StartedDbTest, StoredFormIsVersionedAndFreshEachTime)
{
    const QString first = db()->encryptPassword("secret");
    const QString second = db()->encryptPassword("secret");
    EXPECT_TRUE(first.startsWith("aes2:")) << first.toStdString();
    EXPECT_NE(first, second) << "each value has its own IV";
    EXPECT_FALSE(first.contains("secret"));
    // Starts as false so that the check below shows the call itself reported success; an empty
    // password has an empty stored form and is no error.
    bool ok = false;
    EXPECT_EQ(db()->encryptPassword(QString(), &ok), QString());
    EXPECT_TRUE(ok);

    // Only the owner may read the key.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Must come before the permission check: a missing file reports no permissions at all and
    // would pass it.
    ASSERT_TRUE(QFile::exists(passwordKeyPath()));
    EXPECT_EQ(QFile::permissions(passwordKeyPath()) & others, QFile::Permissions());
}

// Values the old pass-phrase scheme wrote (as openssl makes them) are read and
// stored again in the current form.
TEST_F(StartedDbTest, OldFormIsReadAndStoredAgainInTheCurrentForm)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";

    // The lengths sit around the 16-byte block: 1, 16 and 17 bytes, and 15 bytes for the last one
    // (four characters of 3 bytes and three digits).
    const QStringList passwords = {"a", "abcdefghijklmnop", "abcdefghijklmnopq", QString::fromUtf8("交易密码123")};
    {
        // This connection closes with the block, before the client reads the rows and writes them
        // again.
        SqliteFile file(databasePath());
        for (const QString &password : passwords) {
            const QString old = opensslStoredForm(openssl, password);
            // Ties the client's own old-form function to an independent implementation, so the
            // rows below are what an old client would have left.
            ASSERT_EQ(old, LocalDBManager::legacyEncryptPassword(password, QString()));
            ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password) VALUES ('old', ?)", {old}),
                      QString());
        }
    }
    QStringList read;
    // This read also does the conversion; the raw checks of the new prefix only hold after it.
    for (const CustomAccount &a : db()->getCustomAccount()) {
        read << a.account_password;
        EXPECT_FALSE(a.password_unreadable);
    }
    EXPECT_EQ(read, passwords);

    SqliteFile file(databasePath());
    QStringList stored;
    for (int id = 1; id <= passwords.size(); ++id) {
        // Kept to compare with after the second read. A fresh IV would change the text even for
        // the same password, so equality there proves that nothing was written.
        stored << storedPassword(file, id);
        EXPECT_TRUE(stored.last().startsWith("aes2:")) << stored.last().toStdString();
    }
    // The second read deciphers the current form and writes nothing back.
    read.clear();
    for (const CustomAccount &a : db()->getCustomAccount())
        read << a.account_password;
    EXPECT_EQ(read, passwords);
    for (int id = 1; id <= passwords.size(); ++id)
        EXPECT_EQ(storedPassword(file, id), stored[id - 1]);
}

// Passwords and authentication codes an older client enciphered under the
// key file's 16-byte key are read and stored again in the current form; the
// key file keeps that key and gains a current one.
TEST_F(StartedDbTest, AnOlderClientsSecretsAreReadAndStoredAgainInTheCurrentForm)
{
    const QByteArray oldKey = OlderSecretForm::key();
    ASSERT_TRUE(OlderSecretForm::writeKeyFile(passwordKeyPath(), oldKey));
    // Set again after the file is written, so that the key now in it is the one used for the rows
    // below.
    db()->setPasswordKeyFile(passwordKeyPath());
    // A column name cannot be bound as a value, so it is put into the SQL text; callers pass fixed
    // names only.
    const auto column = [](SqliteFile &file, const char *name, int id) {
        return file.value(QStringLiteral("select %1 from CustomAccount where id = %2").arg(QLatin1String(name)).arg(id))
            .toString();
    };
    {
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password, auth_code) VALUES ('old', ?, ?)",
                            {OlderSecretForm::encipher(QStringLiteral("交易密码1"), oldKey),
                             OlderSecretForm::encipher(QStringLiteral("AUTHCODE0000009"), oldKey)}),
                  QString());
    }
    // Held by pointer so that capturing can end before the checks; the messages are copied out
    // first, because reset() destroys the capture.
    auto log = std::make_unique<LogCapture>();
    const QList<CustomAccount> rows = db()->getCustomAccount();
    const QStringList lines = log->messages();
    log.reset();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].account_password, QStringLiteral("交易密码1"));
    EXPECT_EQ(rows[0].auth_code, QStringLiteral("AUTHCODE0000009"));
    EXPECT_FALSE(rows[0].password_unreadable);
    // One message for each kind of secret: the password and the code of a row are converted and
    // reported separately.
    EXPECT_EQ(lines.filter(QStringLiteral("密码已改为新的加密方式保存")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("认证码已改为新的加密方式保存")).size(), 1);

    SqliteFile file(databasePath());
    const QString password = column(file, "account_password", 1);
    const QString code = column(file, "auth_code", 1);
    EXPECT_TRUE(password.startsWith("aes2:")) << password.toStdString();
    EXPECT_TRUE(code.startsWith("aes2:")) << code.toStdString();
    // A second read deciphers the current form and writes nothing back.
    EXPECT_EQ(db()->getCustomAccount().value(0).account_password, QStringLiteral("交易密码1"));
    EXPECT_EQ(column(file, "account_password", 1), password);
    EXPECT_EQ(column(file, "auth_code", 1), code);
    QFile keyFile(passwordKeyPath());
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    // The line break is part of the comparison, so the old key must be the whole first line and
    // not just the start of a longer one. What follows it is left open.
    EXPECT_TRUE(keyFile.readAll().startsWith(oldKey.toBase64() + '\n'));
}

// Takes accounts through insert, read, update and delete with every field compared. The passwords
// cover non-ASCII text and one of 40 characters, which is longer than two 16-byte cipher blocks.
TEST_F(StartedDbTest, AccountsRoundTripWithEnciphering)
{
    CustomAccount chinese = account("8001", QString::fromUtf8("交易密码123"));
    CustomAccount longOne = account("8002", QString(40, 'L'));
    ASSERT_TRUE(db()->insertCustomAccount(&chinese));
    ASSERT_TRUE(db()->insertCustomAccount(&longOne));
    // The insert writes the new row's id into the account it was given; the raw look-ups by id 1
    // below rely on that numbering.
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

    // A copy of the row as read, so it carries the id and the other fields along with the new
    // password.
    CustomAccount changed = read;
    changed.account_password = "new-password";
    ASSERT_TRUE(db()->updateCustomAccount(changed));
    EXPECT_TRUE(storedPassword(file, 1).startsWith("aes2:"));
    EXPECT_EQ(db()->getCustomAccount().first().account_password, "new-password");

    // Removes the first account only; the one left is "8002".
    ASSERT_TRUE(db()->deleteCustomAccount(changed));
    EXPECT_EQ(db()->getCustomAccount().size(), 1);
}

// A value that deciphers under neither form is never taken as a password:
// the account comes back without one, marked, and its row is left alone.
TEST_F(StartedDbTest, ValuesThatDecipherUnderNoKeyAreErrors)
{
    // A readable account comes first, as id 1, to show that the bad rows after it do not spoil the
    // reading of a good one.
    CustomAccount current = account("current", "current-pw");
    ASSERT_TRUE(db()->insertCustomAccount(&current));
    const QStringList unreadable = {
        "abcdefghij0123456789",              // plain text an old version might have stored
        "averyveryverylongpassword",
        "QWxhZGRpbjpvcGVuIHNlc2FtZQ==",      // base64, but not of whole cipher blocks
        "AAAAAAAAAAAAAAAAAAAAAA==",          // base64 of one block that has no valid padding
        QString::fromUtf8("交易口令"),
        "aes1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",  // an older client's form, under no key here
        "aes1:not base64",
        "aes2:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",  // current form, not under this key
        "aes2:not base64",
    };
    {
        SqliteFile file(databasePath());
        // Rows are added in list order, which the index arithmetic below depends on: unreadable[0]
        // becomes id 2 and rows[1], unreadable[8] becomes id 10 and rows[9].
        for (const QString &value : unreadable)
            ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password) VALUES ('bad', ?)",
                                {value}),
                      QString());
    }

    auto log = std::make_unique<LogCapture>();
    const QList<CustomAccount> rows = db()->getCustomAccount();
    const QStringList lines = log->messages();
    log.reset();

    // Bad rows are returned too, not left out: nine of them and the readable one make 10.
    ASSERT_EQ(rows.size(), unreadable.size() + 1);
    EXPECT_EQ(rows[0].account_password, "current-pw");
    EXPECT_FALSE(rows[0].password_unreadable);
    for (int i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(unreadable[i - 1].toStdString());
        EXPECT_EQ(rows[i].account_password, QString());
        EXPECT_TRUE(rows[i].password_unreadable);
    }
    // Each unreadable row asks for its password once, and the readable one does not.
    EXPECT_EQ(lines.filter(QStringLiteral("需要重新输入密码")).size(), unreadable.size());
    for (const QString &line : lines) {
        // What cannot be deciphered may be a clear password, so the log must not quote it.
        for (const QString &value : unreadable)
            EXPECT_FALSE(line.contains(value)) << line.toStdString();
    }

    SqliteFile file(databasePath());
    // Looks at the file after the read, which must not have replaced or emptied any of these
    // values.
    for (int id = 2; id <= rows.size(); ++id)
        EXPECT_EQ(storedPassword(file, id), unreadable[id - 2]);

    // Saving the account without a new password keeps what is stored; a new
    // password replaces it.
    CustomAccount kept = rows[1];
    // The copy has an empty password and the unreadable mark from the read. Writing that empty
    // value would destroy a text that may become readable when its key returns.
    kept.memo = "202612";
    ASSERT_TRUE(db()->updateCustomAccount(kept));
    EXPECT_EQ(storedPassword(file, 2), unreadable[0]);
    // The mark is still set on this copy, so the update has to go by the password being filled in,
    // not by the mark alone.
    kept.account_password = "entered-again";
    ASSERT_TRUE(db()->updateCustomAccount(kept));
    EXPECT_EQ(db()->getCustomAccount()[1].account_password, "entered-again");
}

// A lost key makes the passwords unreadable, never silently wrong or taken as
// plain text; putting the key back recovers them.
TEST_F(StartedDbTest, LostKeyLeavesPasswordsStoredAndMarked)
{
    CustomAccount a = account("acc", "pw-under-key");
    ASSERT_TRUE(db()->insertCustomAccount(&a));
    const QString keyFile = passwordKeyPath();
    // Renamed rather than deleted, because the second half of the test needs the same key again.
    ASSERT_TRUE(QFile::rename(keyFile, keyFile + ".saved"));
    db()->setPasswordKeyFile(keyFile);

    QList<CustomAccount> rows = db()->getCustomAccount();
    ASSERT_EQ(rows.size(), 1);
    // The text is in the current form but under another key; it has to be recognised as such
    // instead of giving a garbled password.
    EXPECT_TRUE(rows[0].password_unreadable);
    EXPECT_EQ(rows[0].account_password, QString());

    // By now a new key file stands at the path. It has to go first, since QFile::rename does not
    // overwrite an existing file.
    ASSERT_TRUE(QFile::remove(keyFile));
    ASSERT_TRUE(QFile::rename(keyFile + ".saved", keyFile));
    db()->setPasswordKeyFile(keyFile);
    // The password comes back because the read under the wrong key left the stored text untouched.
    rows = db()->getCustomAccount();
    EXPECT_FALSE(rows[0].password_unreadable);
    EXPECT_EQ(rows[0].account_password, "pw-under-key");
}

// A damaged key file is moved aside, not overwritten.
TEST_F(StartedDbTest, DamagedKeyFileIsKept)
{
    {
        // Opening for writing only empties the file, so the good key is gone. The block closes it,
        // and so flushes the text, before the path is set again.
        QFile file(passwordKeyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a key");
    }
    db()->setPasswordKeyFile(passwordKeyPath());
    CustomAccount a = account("acc", "pw");
    // The insert must succeed although the old key is lost, which takes a new key in its place.
    ASSERT_TRUE(db()->insertCustomAccount(&a));
    const QStringList aside = QDir(QFileInfo(passwordKeyPath()).absolutePath())
                                  .entryList({QStringLiteral("accounts.key.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    // entryList() gives bare names, so the directory is put in front again.
    QFile kept(QFileInfo(passwordKeyPath()).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("not a key"));
    // Shows that the replacement key works both ways, for enciphering and for reading.
    EXPECT_EQ(db()->getCustomAccount().first().account_password, "pw");
}

// An empty password is stored as nothing, not as the cipher text of an empty string. QString
// compares null and empty as equal, so NULL and '' in the column both pass.
TEST_F(StartedDbTest, EmptyPasswordStaysEmpty)
{
    CustomAccount a = account("empty", QString());
    ASSERT_TRUE(db()->insertCustomAccount(&a));
    SqliteFile file(databasePath());
    EXPECT_EQ(storedPassword(file, a.id), QString());
    EXPECT_EQ(db()->getCustomAccount().first().account_password, QString());
}

// Runs statements that succeed and statements that fail, then searches all captured messages for
// the values bound to them: password, code, account name and the enciphered text.
TEST_F(StartedDbTest, BoundValuesNeverReachTheLog)
{
    const QString password = "Pw-Secret-4711";
    const QString authCode = "AUTH-Code-0815";
    // Lets verbose messages of level 1 through, so that the statement traces are captured and
    // searched too.
    el::Loggers::setVerboseLevel(1);
    auto log = std::make_unique<LogCapture>();
    CustomAccount a = account("secret-holder", password);
    a.auth_code = authCode;
    ASSERT_TRUE(db()->insertCustomAccount(&a));
    SqliteFile stored(databasePath());
    const QString enciphered = storedPassword(stored, a.id);
    ASSERT_TRUE(db()->updateCustomAccount(a));
    ASSERT_EQ(db()->getCustomAccount().size(), 1);
    {
        // Without the table the next insert and update must fail, which brings the error messages
        // into the search as well.
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec("DROP TABLE CustomAccount"), QString());
    }
    EXPECT_FALSE(db()->insertCustomAccount(&a));
    EXPECT_FALSE(db()->updateCustomAccount(a));
    const QStringList lines = log->messages();
    log.reset();
    // The level belongs to the whole process, so it is put back for the tests that follow.
    el::Loggers::setVerboseLevel(0);

    // The statements are traced, their values are not.
    EXPECT_TRUE(lines.join('\n').contains("INSERT INTO")) << lines.join('\n').toStdString();
    // An empty capture would pass this loop; the check for "INSERT INTO" above makes sure there
    // was something to search.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
        EXPECT_FALSE(line.contains(authCode)) << line.toStdString();
        EXPECT_FALSE(line.contains(enciphered)) << line.toStdString();
        EXPECT_FALSE(line.contains("secret-holder")) << line.toStdString();
    }
}

// The authentication code is a secret like the password: stored enciphered,
// the clear form of older files read and stored again enciphered, and one
// that no key deciphers kept through a save without a new code.
TEST_F(StartedDbTest, AuthenticationCodesAreStoredEnciphered)
{
    const auto storedCode = [](SqliteFile &file, int id) {
        return file.value(QStringLiteral("select auth_code from CustomAccount where id = %1").arg(id)).toString();
    };
    CustomAccount added = account("8001", "pw1");
    ASSERT_TRUE(db()->insertCustomAccount(&added));
    const QString unreadable = QStringLiteral("aes1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    {
        SqliteFile file(databasePath());
        EXPECT_TRUE(storedCode(file, 1).startsWith("aes2:")) << storedCode(file, 1).toStdString();
        EXPECT_FALSE(storedCode(file, 1).contains("AUTHCODE0000001"));
        // The passwords of both added rows are enciphered under the current key, so only their
        // codes are in question: id 2 holds clear text, id 3 one that cannot be read.
        ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password, auth_code) VALUES ('old', ?, ?)",
                            {db()->encryptPassword("pw2"), QStringLiteral("CLEARCODE000002")}),
                  QString());
        ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password, auth_code) VALUES ('bad', ?, ?)",
                            {db()->encryptPassword("pw3"), unreadable}),
                  QString());
    }

    auto log = std::make_unique<LogCapture>();
    const QList<CustomAccount> rows = db()->getCustomAccount();
    const QStringList lines = log->messages();
    log.reset();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].auth_code, "AUTHCODE0000001");
    EXPECT_EQ(rows[1].auth_code, "CLEARCODE000002");
    EXPECT_EQ(rows[1].account_password, "pw2");
    // An unreadable code leaves the password of the same row usable; the two are judged
    // separately.
    EXPECT_EQ(rows[2].auth_code, QString());
    EXPECT_EQ(rows[2].account_password, "pw3");
    EXPECT_EQ(lines.filter(QStringLiteral("需要重新输入认证码")).size(), 1);
    // The clear code is enciphered again during this read, and no message about it may show the
    // code.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains("CLEARCODE000002")) << line.toStdString();

    SqliteFile file(databasePath());
    EXPECT_TRUE(storedCode(file, 2).startsWith("aes2:")) << storedCode(file, 2).toStdString();
    EXPECT_EQ(db()->getCustomAccount().value(1).auth_code, "CLEARCODE000002");

    // rows[2] has an empty code, as the read gave it; the save must not write that over the stored
    // text.
    ASSERT_TRUE(db()->updateCustomAccount(rows[2]));
    EXPECT_EQ(storedCode(file, 3), unreadable);
    CustomAccount retyped = rows[2];
    retyped.auth_code = "NEWCODE00000003";
    ASSERT_TRUE(db()->updateCustomAccount(retyped));
    EXPECT_TRUE(storedCode(file, 3).startsWith("aes2:"));
    EXPECT_EQ(db()->getCustomAccount().value(2).auth_code, "NEWCODE00000003");
}

// A code whose "aes2:" prefix was damaged in the file is no clear text: it
// reads as not stored, is logged, and stays as it was through a read and a
// save without a new code, so that the repaired prefix reads it again.
TEST_F(StartedDbTest, ACodeWithADamagedPrefixIsKeptAsItIs)
{
    CustomAccount added = account("8001", "pw1");
    ASSERT_TRUE(db()->insertCustomAccount(&added));
    QString stored;
    {
        SqliteFile file(databasePath());
        stored = file.value(QStringLiteral("select auth_code from CustomAccount where id = 1")).toString();
        ASSERT_TRUE(stored.startsWith("aes2:")) << stored.toStdString();
        // mid(5) drops the five characters of "aes2:", so only the prefix differs: "aes2:QUJD"
        // would become "aXs2:QUJD".
        const QString damaged = QStringLiteral("aXs2:") + stored.mid(5);
        ASSERT_EQ(file.exec("UPDATE CustomAccount SET auth_code = ? WHERE id = 1", {damaged}), QString());
    }
    const QString damaged = QStringLiteral("aXs2:") + stored.mid(5);
    // Opens a connection for each look and closes it again, so none is left open while the client
    // writes.
    const auto storedCode = [this] {
        SqliteFile file(databasePath());
        return file.value(QStringLiteral("select auth_code from CustomAccount where id = 1")).toString();
    };

    auto log = std::make_unique<LogCapture>();
    const QList<CustomAccount> rows = db()->getCustomAccount();
    const QStringList lines = log->messages();
    log.reset();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].auth_code, QString());
    EXPECT_EQ(rows[0].account_password, "pw1");
    EXPECT_EQ(lines.filter(QStringLiteral("前缀已损坏")).size(), 1) << lines.join('\n').toStdString();
    // If the damaged text were taken for an older file's clear code, the read would encipher it
    // again and this comparison would fail.
    EXPECT_EQ(storedCode(), damaged);

    ASSERT_TRUE(db()->updateCustomAccount(rows[0]));
    EXPECT_EQ(storedCode(), damaged);

    {
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec("UPDATE CustomAccount SET auth_code = ? WHERE id = 1", {stored}), QString());
    }
    // The cipher text behind the prefix was never altered, so the original code is read again.
    EXPECT_EQ(db()->getCustomAccount().value(0).auth_code, "AUTHCODE0000001");
}
