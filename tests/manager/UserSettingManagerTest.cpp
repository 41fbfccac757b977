/*
 * Checks how a UserSettingManager merges order insert options in memory and how it keeps login
 * settings on disk. Ordinary values are expected in a settings file, while the password and the
 * auth code go enciphered into a separate secrets file that depends on a key file. Most
 * persistence tests follow one path: a manager saves or a helper plants file contents, a scope
 * ends or a file is changed, and a manager then reads the result. Log lines are part of what is
 * checked, so the point where a LogCapture starts decides which messages are counted. The order of
 * file changes matters throughout, since keys, planted secrets and snapshots must be in place
 * before the manager call they are compared with.
 */
#include "manager/UserSettingManager.h"

#include "support/LogCapture.h"
#include "support/OlderSecretForm.h"
#include "support/QtIniFormat.h"
#include "support/UserSettingFiles.h"
#include "util/SecretCipher.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Option = UserSettingManager::OrderInsertOption;

// Decodes both strings as UTF-8, so the tables below can stay plain literals and still hold names
// that are not ASCII.
Option option(const char *id, const char *name, int delayType, int delay)
{
    return Option{QString::fromUtf8(id), QString::fromUtf8(name), delayType, delay};
}

// Compares field by field and prints the index of the entry that differs. The size check has to be
// fatal, because the loop indexes both lists by the length of actual; it leaves this helper but
// not the calling test, which goes on.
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
    // The outer list of calls holds one inner list for each call to the manager, so a case can
    // tell a repeat within one call from a repeat across two. With {{1, 1}} the merge happens
    // inside a single call; with {{1, 2}, {2}} the second call meets an entry that is already
    // held.
    struct Case
    {
        const char *name;
        QList<QList<Option>> calls;
        QList<Option> expected;
    };
    // The expected lists also fix the order: an updated account keeps its place, as "2" does in
    // the third case. In the last case "1" and "01" stay two entries, which a comparison of the
    // ids as numbers would merge into one.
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
        // The cases share one path but not a manager. Options carried over from an earlier case
        // would make the size comparison fail.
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
    // Capturing starts after the first insert, so the counts below cover just the two later calls.
    LogCapture log;
    manager.setUserOrderInsertOption({option("1", "新名", 1, 3)});
    EXPECT_EQ(log.count(QStringLiteral("原有的orderinsertoption的accountname：旧名与现有的：新名不匹配！")), 1);
    expectOptions(manager.orderInsertOptions, {option("1", "新名", 1, 3)});
    // The name now agrees with the stored one and only the delay fields change. The shorter text
    // still matches the earlier message, so a count of 1 means this call added none; a second
    // warning would make it 2.
    manager.setUserOrderInsertOption({option("1", "新名", 2, 4)});
    EXPECT_EQ(log.count(QStringLiteral("不匹配")), 1);
}

TEST(UserSettingManagerTest, InstanceIsOneManager)
{
    // Has to exist before the instance is first asked for, since the instance's three paths are
    // expected to be the ones this object gives.
    UserSettingFiles files;
    ASSERT_TRUE(files.isValid());
    UserSettingManager *manager = UserSettingManager::instance();
    EXPECT_EQ(UserSettingManager::instance(), manager);
    EXPECT_TRUE(manager->orderInsertOptions.isEmpty());
    EXPECT_EQ(manager->fileName(), files.settingsPath());
    EXPECT_EQ(manager->secretsFileName(), files.secretsPath());
    EXPECT_EQ(manager->keyFileName(), files.keyPath());
    // Releases the instance while files still exists, so a later test in the same process does not
    // get a manager bound to this test's paths.
    UserSettingManager::releaseInstance();
}

// QString forms of the two secret keys, needed as map keys and as arguments of the file helpers.
const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);

// The test framework builds a new fixture for each test, so no test sees the files of another. The
// managers made here without a path work on the files of this fixture. A fatal failure in SetUp
// keeps the test body from running on files that could not be prepared.
class UserSettingPersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    UserSettingFiles files;
};

TEST_F(UserSettingPersistenceTest, LoginEntriesSurviveRestartAndSecretsAreNotInClear)
{
    // Mixes ASCII and Chinese, so the text has to survive enciphering and reading back as more
    // than Latin-1.
    const QString password = QStringLiteral("S3cret-密码-123");
    const QString authCode = QStringLiteral("AUTHCODE0123456789");
    {
        // The manager lives only in this block. What the later one returns therefore has to come
        // from the files and not from this object's memory.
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

    for (const QByteArray &stored : {files.settingsText(), files.secretsText()}) {
        // An empty text contains no secret either, so without this check the three below would
        // pass on a file that was never written.
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_FALSE(stored.contains(password.toUtf8()));
        // The ASCII part is searched for on its own because a file could hold the Chinese part
        // escaped, and the search for the whole password would then miss a stored clear text.
        EXPECT_FALSE(stored.contains("S3cret"));
        EXPECT_FALSE(stored.contains(authCode.toUtf8()));
    }
    // An ordinary value is expected in readable form, which also shows that the searches above
    // looked at the file really in use.
    EXPECT_TRUE(files.settingsText().contains("880001"));
    // The secrets only in their own file.
    const QVariantMap byQt = files.settingsReadByQt();
    EXPECT_FALSE(byQt.contains(kPassword));
    EXPECT_FALSE(byQt.contains(kAuthCode));
    EXPECT_TRUE(SecretCipher::isCurrentForm(QString::fromLatin1(files.storedSecret(kPassword))));
    EXPECT_TRUE(SecretCipher::isCurrentForm(QString::fromLatin1(files.storedSecret(kAuthCode))));

    UserSettingManager restarted;
    // The option for account "7" was set before the restart and is gone now: order insert options
    // live in the manager's memory and are not loaded again.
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

    // Only the owner may read the key, the secrets and the settings.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // The mask keeps just the read and write bits of group and others, so the owner's own bits do
    // not matter. A single group read bit left on one of the three files makes the comparison
    // fail.
    for (const QString &path : {restarted.keyFileName(), restarted.secretsFileName(), restarted.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions());
    }
}

TEST_F(UserSettingPersistenceTest, SameSecretIsStoredDifferentlyEachTime)
{
    UserSettingManager manager;
    manager.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("abc"));
    const QByteArray first = files.storedSecret(kPassword);
    manager.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("abc"));
    const QByteArray second = files.storedSecret(kPassword);
    // Two savings of "abc" must give different stored texts; otherwise equal secrets could be
    // recognised by comparing the file's lines. The exact comparison that follows also rules out a
    // second line for the same key.
    EXPECT_NE(first, second);
    // The new line in place of the old one.
    EXPECT_EQ(files.secretsText(), "login_password_1=" + second + "\n");
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("abc"));
}

// A secret an older client left in clear in the settings file is returned
// and enciphered in the secrets file, and is in clear in neither file after.
TEST_F(UserSettingPersistenceTest, SecretAnOlderClientLeftInClearIsReturnedAndEnciphered)
{
    // Puts the auth code where the current manager would not, in the settings file and
    // unenciphered, before any manager exists.
    ASSERT_TRUE(files.writeSettingsByQt({{kAuthCode, QStringLiteral("plain-auth")}}));
    UserSettingManager manager;
    LogCapture log;
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode).toString(), QStringLiteral("plain-auth"));
    EXPECT_EQ(log.countAt(QStringLiteral("以明文保存，已改为加密保存"), LogCapture::Info), 1);
    EXPECT_FALSE(files.settingsText().contains("plain-auth"));
    EXPECT_FALSE(files.secretsText().contains("plain-auth"));
    EXPECT_TRUE(SecretCipher::isCurrentForm(QString::fromLatin1(files.storedSecret(kAuthCode))));
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode).toString(), QStringLiteral("plain-auth"));
    // The second read finds the enciphered value, so it has nothing to convert and logs nothing.
    // The capture is still the first one, hence the total stays 1; converting again on every read
    // would give 2.
    EXPECT_EQ(log.countAt(QStringLiteral("以明文保存"), LogCapture::Info), 1);
}

// A secret an older client enciphered is read and stored again in the
// current form, under the key file it shares with the older values.
TEST_F(UserSettingPersistenceTest, SecretInAnOlderClientsFormIsReadAndStoredAgain)
{
    const QByteArray oldKey = OlderSecretForm::key();
    // The key file must stand before the manager reads, as the planted value can be deciphered
    // only under this key.
    ASSERT_TRUE(OlderSecretForm::writeKeyFile(files.keyPath(), oldKey));
    ASSERT_TRUE(files.writeSettingsByQt({{kPassword, OlderSecretForm::encipher(QStringLiteral("旧口令"), oldKey)}}));
    UserSettingManager manager;
    // Held by pointer so that the capture can be ended in the middle of the test, before the
    // second manager is made.
    auto log = std::make_unique<LogCapture>();
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令"));
    EXPECT_EQ(log->messages().filter(QStringLiteral("已改为新的加密方式保存")).size(), 1);
    log.reset();
    EXPECT_TRUE(SecretCipher::isCurrentForm(QString::fromLatin1(files.storedSecret(kPassword))));
    EXPECT_FALSE(files.secretsText().contains("aes1:"));
    // Reads the value stored again, not the older one. It must decipher under the same key file,
    // so the conversion may not have replaced that key in a way that loses the secret.
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令"));
}

// A remembered secret of the secrets file's form that no longer deciphers
// (a base64 digit changed) is neither returned nor written over: it reads as
// not remembered, with one ERROR line a read, and stays as its bytes stand
// through the writes of other settings, of the other secret and of an empty
// one, so that repaired it reads again. Only a new secret of its own takes
// its place.
TEST_F(UserSettingPersistenceTest, ASecretThatNoLongerDeciphersIsKeptUntilANewOneIsSaved)
{
    const QString password = QStringLiteral("S3cret-密码-123");
    QByteArray genuine;
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValue(UserSettingManager::kLoginPassword, password));
        genuine = files.storedSecret(kPassword);
    }
    // Fixes the prefix before a byte is changed: "aes2:" takes positions 0 to 4, so position 20
    // lies well inside the base64 digits.
    ASSERT_TRUE(genuine.startsWith("aes2:"));
    QByteArray damaged = genuine;
    // Swaps one valid base64 digit for another: 'A' becomes 'B', anything else becomes 'A'.
    // Length, alphabet and prefix stay right, so the value still has the current form and fails
    // only when it is deciphered. The condition makes sure that the byte really changes.
    damaged[20] = damaged.at(20) == 'A' ? 'B' : 'A';
    const QByteArray before = "login_password_1=" + damaged + "\n";
    ASSERT_TRUE(files.writeSecrets(before));
    {
        UserSettingManager manager;
        LogCapture log;
        // Reads twice because the failure is not remembered: two reads are expected to give two
        // error lines.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword, QStringLiteral("none")).toString(),
                      QStringLiteral("none"));
        }
        EXPECT_EQ(log.countAt(QStringLiteral("用户设置login_password_1无法解密"), LogCapture::Error), 2);
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAccount, QStringLiteral("880002")));
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, QStringLiteral("AUTH1")));
        // Saving an empty password reports success although the damaged value stays in place.
        // Callers can't take true as proof that the stored secret was cleared.
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginPassword, QString()));
        EXPECT_EQ(files.storedSecret(kPassword), damaged);
        EXPECT_TRUE(files.besideSettings(QStringLiteral("damaged")).isEmpty());
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode).toString(), QStringLiteral("AUTH1"));
    }
    // Starts from the present file and not from the earlier text, because the file has meanwhile
    // gained the auth code line. Only the damaged value is exchanged for the genuine one.
    QByteArray repaired = files.secretsText();
    repaired.replace(damaged, genuine);
    ASSERT_TRUE(files.writeSecrets(repaired));
    UserSettingManager manager;
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), password);
    // Puts the damaged line back under a manager that has just read the genuine password, so the
    // next save has to judge what the file holds now.
    ASSERT_TRUE(files.writeSecrets(before));
    // This password begins with "aes2" but lacks the colon of the "aes2:" prefix. It must be
    // treated as clear text to encipher, not mistaken for a value that is already stored in the
    // current form.
    EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("aes2024!")));
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("aes2024!"));
    EXPECT_FALSE(files.secretsText().contains("aes2024!"));
    EXPECT_FALSE(files.secretsText().contains(damaged));
    EXPECT_TRUE(SecretCipher::isCurrentForm(QString::fromLatin1(files.storedSecret(kPassword))));
}

// A file an older client wrote through Qt's own format loads: its settings
// as Qt read them, its secrets in the older cipher, in the current one
// (quoted by Qt when its base64 ends in '=') and in clear, quotes and
// escapes and all; the older and the clear ones are stored again enciphered.
TEST_F(UserSettingPersistenceTest, AFileAnOlderClientWroteLoads)
{
    const QByteArray oldKey = OlderSecretForm::key();
    ASSERT_TRUE(OlderSecretForm::writeKeyFile(files.keyPath(), oldKey));
    // Holds the characters an INI value has to quote or escape: a space at both ends, a semicolon,
    // quotes, a comma and a backslash. Losing any of them on the way would make the comparison
    // with clearCode fail.
    const QString clearCode = QStringLiteral(" code;\"1\",\\x ");
    ASSERT_TRUE(files.writeSettingsByQt({
        {QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
        {QLatin1String(UserSettingManager::kLoginAccount), QStringLiteral("880001")},
        {kPassword, OlderSecretForm::encipher(QStringLiteral("旧口令;1"), oldKey)},
        {kAuthCode, clearCode},
        {QStringLiteral("login_phone"), QStringLiteral("880001;202612")},
    }));
    {
        UserSettingManager manager;
        EXPECT_EQ(manager.loginValue(UserSettingManager::kSaveLoginSingleAccountPassword).toInt(), 1);
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAccount).toString(), QStringLiteral("880001"));
        EXPECT_EQ(manager.loginValue(QStringLiteral("login_phone")).toString(), QStringLiteral("880001;202612"));
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令;1"));
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode).toString(), clearCode);
    }
    for (const QByteArray &stored : {files.settingsText(), files.secretsText()}) {
        EXPECT_FALSE(stored.contains("aes1:"));
        // A fragment from inside the clear auth code. It has no quote or backslash, so it would be
        // found even where the file holds the value in escaped form.
        EXPECT_FALSE(stored.contains("code;"));
    }
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginPassword).toString(), QStringLiteral("旧口令;1"));
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginAuthCode).toString(), clearCode);
    EXPECT_EQ(restarted.loginValue(QStringLiteral("login_phone")).toString(), QStringLiteral("880001;202612"));
}

// A login that remembers no secret (an empty field) does not write over one
// stored that no key reads now (under a lost key): it may read
// again. Over one that reads, it stores none.
TEST_F(UserSettingPersistenceTest, AnEmptySecretLeavesOneThatCannotBeReadAsItIs)
{
    QByteArray genuine;
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, QStringLiteral("AUTH0001")));
        genuine = files.storedSecret(kAuthCode);
        // The stored code can be read at this point, so the empty value does replace it, unlike
        // the same call further down.
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, QString()));
        // Returns the stored empty text and not the default: an empty secret counts as present.
        EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginAuthCode, QStringLiteral("none")).toString(), QString());
        EXPECT_TRUE(manager.contains(kAuthCode));
    }
    EXPECT_EQ(files.secretsText(), "login_authcode=\n");
    // The genuine one under a key file lost.
    ASSERT_TRUE(files.writeSecrets("login_authcode=" + genuine + "\n"));
    // Moves the key aside instead of deleting it, since the end of the test needs the same key to
    // read the genuine code again.
    ASSERT_TRUE(QFile::rename(files.keyPath(), files.keyPath() + QStringLiteral(".aside")));
    const QByteArray before = files.secretsText();
    {
        UserSettingManager manager;
        LogCapture log;
        // Returns true with nothing written. The notice in the log is the only sign that the empty
        // value was not stored.
        EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginAuthCode, QString()));
        EXPECT_EQ(log.countAt(QStringLiteral("不以空值覆盖"), LogCapture::Info), 1);
    }
    EXPECT_EQ(files.secretsText(), before);
    // A key file stands at the path again after the manager above has run, and QFile::rename does
    // not replace an existing file, so it must go before the old key can return.
    ASSERT_TRUE(QFile::remove(files.keyPath()));
    ASSERT_TRUE(QFile::rename(files.keyPath() + QStringLiteral(".aside"), files.keyPath()));
    UserSettingManager recovered;
    EXPECT_EQ(recovered.loginValue(UserSettingManager::kLoginAuthCode).toString(), QStringLiteral("AUTH0001"));
}

// A login is remembered together or not at all: while the settings file
// cannot be written (it holds a time Qt cannot write back), the save of
// another login is refused whole, its password included, and the login
// remembered before stays whole.
TEST_F(UserSettingPersistenceTest, ALoginThatCannotBeStoredLeavesTheRememberedOneWhole)
{
    const QString remember = QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword);
    const QString account = QLatin1String(UserSettingManager::kLoginAccount);
    // Derives all texts from the account name, so a mix of two logins would show: "acctA" gives
    // "pw-acctA" and "code-acctA". The lambda also rebuilds the expected values at the end.
    const auto login = [&](const QString &name) {
        return QVariantMap{{remember, 1}, {account, name}, {kPassword, QStringLiteral("pw-") + name},
                           {kAuthCode, QStringLiteral("code-") + name}};
    };
    {
        UserSettingManager manager;
        ASSERT_TRUE(manager.setLoginValues(login(QStringLiteral("acctA"))));
    }
    QtIniFormat qt(files.folder());
    const QByteArray time = qt.withTimeQtCannotWrite(QStringLiteral("t"), 1);
    const int begin = time.indexOf("time=");
    ASSERT_GE(begin, 0);
    // Cuts a single line, from "time=" through its line break, and appends it to the saved
    // settings. If it starts at 10 and the break is at 40, the length is 40 + 1 - 10 = 31. The
    // remembered login stays in front of it unchanged.
    ASSERT_TRUE(files.writeSettings(files.settingsText() + time.mid(begin, time.indexOf('\n', begin) + 1 - begin)));
    // Both snapshots are taken after the time line is added and before the refused save, so any
    // byte that save writes shows up as a difference.
    const QByteArray settings = files.settingsText();
    const QByteArray secrets = files.secretsText();
    {
        UserSettingManager manager;
        LogCapture log;
        EXPECT_FALSE(manager.setLoginValues(login(QStringLiteral("acctB"))));
        EXPECT_EQ(log.countAt(QStringLiteral("的值是时区无法识别的时间"), LogCapture::Error), 1);
    }
    EXPECT_EQ(files.settingsText(), settings);
    // The secrets file could itself be written, yet it must not change: a new password beside the
    // old account would be a login that never existed.
    EXPECT_EQ(files.secretsText(), secrets);
    UserSettingManager restarted;
    const QVariantMap remembered = login(QStringLiteral("acctA"));
    // Compares as text because the map holds the number 1 for the remember entry while a value
    // read from an INI file may come back as a string; both give "1".
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
        EXPECT_EQ(restarted.loginValue(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

TEST_F(UserSettingPersistenceTest, SecretWithLostKeyReadsAsDefault)
{
    {
        UserSettingManager manager;
        manager.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("abc"));
    }
    const QByteArray stored = files.secretsText();
    ASSERT_TRUE(QFile::remove(files.keyPath()));
    UserSettingManager restarted;
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginPassword, QStringLiteral("none")).toString(),
              QStringLiteral("none"));
    // The account was never saved, so this default stands for an absent entry, whereas the one
    // above stands for a secret that is present but can't be deciphered.
    EXPECT_EQ(restarted.loginValue(UserSettingManager::kLoginAccount, QStringLiteral("none")).toString(),
              QStringLiteral("none"));
    // Reading under a lost key leaves the stored line untouched, so it can still be read should
    // the key come back.
    EXPECT_EQ(files.secretsText(), stored);
}

TEST_F(UserSettingPersistenceTest, EmptySecretStaysEmpty)
{
    UserSettingManager manager;
    EXPECT_FALSE(manager.contains(kPassword));
    EXPECT_TRUE(manager.setLoginValue(UserSettingManager::kLoginPassword, QString()));
    // Saving an empty secret still creates the entry. That is why the next read gives an empty
    // text and not the default "d", which an absent entry would give.
    EXPECT_TRUE(manager.contains(kPassword));
    EXPECT_EQ(manager.loginValue(UserSettingManager::kLoginPassword, QStringLiteral("d")).toString(), QString());
}

} // namespace
