#include "util/SecretCipher.h"

#include "support/OlderSecretForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Every file that appears or changes in a folder, looked at the moment the
// system says so: its name and permission bits each time.
class FolderWatch
{
public:
    explicit FolderWatch(const QString &folder)
        : m_folder(folder)
    {
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const bool watched = m_inotify >= 0 && pipe2(m_stop, O_CLOEXEC) == 0
                             && inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(),
                                                  IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE)
                                    >= 0;
        if (watched)
            m_thread = std::thread([this] { run(); });
    }

    ~FolderWatch()
    {
        stop();
        for (const int fd : {m_inotify, m_stop[0], m_stop[1]}) {
            if (fd >= 0)
                close(fd);
        }
    }

    bool watching() const { return m_thread.joinable(); }

    // The events already queued are looked at before it returns.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        if (write(m_stop[1], "x", 1) == 1)
            m_thread.join();
    }

    // Every look at a file whose bits let others in, "name mode".
    QStringList wider() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_wider;
    }
    int looks() const { return m_looks; }

private:
    void run()
    {
        for (;;) {
            pollfd waits[2] = {{m_inotify, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0)
                return;
            const bool stopping = waits[1].revents & POLLIN;
            drain();
            if (stopping)
                return;
        }
    }

    void drain()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(m_inotify, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    look(QString::fromLocal8Bit(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    void look(const QString &name)
    {
        struct stat info {};
        if (lstat(QFile::encodeName(m_folder + QLatin1Char('/') + name).constData(), &info) != 0)
            return;
        ++m_looks;
        if ((info.st_mode & 077) == 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wider.append(QStringLiteral("%1 %2").arg(name, QString::number(info.st_mode & 0777, 8)));
    }

    const QString m_folder;
    int m_inotify = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_wider;
    std::atomic<int> m_looks{0};
};

// The umask of the test for its scope.
class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_before(umask(mask))
    {
    }
    ~Umask() { umask(m_before); }

private:
    mode_t m_before;
};

} // namespace

// A key file is its owner's alone from its first byte, under a umask that
// lets others read what is made: a watch on the folder looks at every file
// the moment it appears or changes while 200 keys are made, and none lets
// others in.
TEST(SecretCipherTest, TheKeyFileIsOwnerOnlyFromItsFirstByte)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Umask open(022);
    FolderWatch watch(folder.path());
    ASSERT_TRUE(watch.watching());
    constexpr int kKeys = 200;
    for (int i = 0; i < kKeys; ++i) {
        SecretCipher cipher(folder.filePath(QStringLiteral("user%1.key").arg(i)));
        ASSERT_FALSE(cipher.encipher(QStringLiteral("secret")).isEmpty()) << i;
    }
    watch.stop();
    EXPECT_GE(watch.looks(), kKeys);
    EXPECT_EQ(watch.wider(), QStringList());
    const QStringList made = QDir(folder.path()).entryList(QDir::Files);
    EXPECT_EQ(made.size(), kKeys) << made.join(' ').toStdString();
    for (const QString &name : made)
        EXPECT_EQ(QFile::permissions(folder.filePath(name)) & kOthers, QFile::Permissions()) << name.toStdString();
}

// New values are AES-256-GCM: the nonce, the text and the tag, fresh each
// time; a value changed in any byte, its prefix included, or read under
// another key, deciphers to nothing.
TEST(SecretCipherTest, NewValuesAreAuthenticated)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SecretCipher cipher(folder.filePath(QStringLiteral("user.key")));
    const QString plain = QStringLiteral("S3cret-密码");
    const QString stored = cipher.encipher(plain);
    ASSERT_TRUE(stored.startsWith(QLatin1String("aes2:"))) << stored.toStdString();
    EXPECT_TRUE(SecretCipher::isCurrentForm(stored));
    EXPECT_NE(cipher.encipher(plain), stored);
    const QByteArray bytes = QByteArray::fromBase64(stored.mid(5).toLatin1());
    EXPECT_EQ(bytes.size(), 12 + plain.toUtf8().size() + 16);
    QString read;
    ASSERT_TRUE(cipher.decipher(stored, &read));
    EXPECT_EQ(read, plain);

    for (int i = 0; i < bytes.size(); ++i) {
        QByteArray changed = bytes;
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_FALSE(cipher.decipher(QStringLiteral("aes2:") + QString::fromLatin1(changed.toBase64()), &read)) << i;
    }
    EXPECT_FALSE(cipher.decipher(QStringLiteral("aes1:") + stored.mid(5), &read));
    SecretCipher other(folder.filePath(QStringLiteral("other.key")));
    EXPECT_FALSE(other.decipher(stored, &read));
}

// A key file of an older client keeps its key, which still reads the values
// it enciphered, and gains a current key for new ones; a file others could
// read is narrowed to its owner first.
TEST(SecretCipherTest, AnOlderKeyFileKeepsItsKeyAndGainsACurrentOne)
{
    for (const QFile::Permissions mode :
         {QFile::ReadOwner | QFile::WriteOwner, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther}) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString keyFile = folder.filePath(QStringLiteral("user.key"));
        const QByteArray oldKey = OlderSecretForm::key();
        ASSERT_TRUE(OlderSecretForm::writeKeyFile(keyFile, oldKey));
        ASSERT_TRUE(QFile::setPermissions(keyFile, mode));
        const QString older = OlderSecretForm::encipher(QStringLiteral("旧密码"), oldKey);

        SecretCipher cipher(keyFile);
        EXPECT_TRUE(SecretCipher::isEnciphered(older));
        EXPECT_FALSE(SecretCipher::isCurrentForm(older));
        QString read;
        ASSERT_TRUE(cipher.decipher(older, &read));
        EXPECT_EQ(read, QStringLiteral("旧密码"));
        EXPECT_EQ(QFile::permissions(keyFile) & kOthers, QFile::Permissions());
        const QString current = cipher.encipher(QStringLiteral("新密码"));
        ASSERT_TRUE(SecretCipher::isCurrentForm(current));

        // Both read again from the file alone.
        SecretCipher restarted(keyFile);
        ASSERT_TRUE(restarted.decipher(older, &read));
        EXPECT_EQ(read, QStringLiteral("旧密码"));
        ASSERT_TRUE(restarted.decipher(current, &read));
        EXPECT_EQ(read, QStringLiteral("新密码"));
        QFile file(keyFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(oldKey.toBase64() + '\n'));
    }
}

// A value of either form whose prefix was damaged (one or two characters
// changed, lost, added, or its case) still reads as enciphered, never as a
// secret written in clear; clear secrets a trader types, some beginning like
// a prefix, and values of either form are not taken for damaged ones. What
// may be left of a value cut short or with its prefix damaged (the start of
// a prefix, a head near one followed by nothing but base64 of any length,
// or base64 alone as long as the shortest value's body) is not taken for a
// secret in clear either; a clear secret of other characters never is.
TEST(SecretCipherTest, AValueWithADamagedPrefixIsToldFromClearText)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SecretCipher cipher(folder.filePath(QStringLiteral("user.key")));
    const QString current = cipher.encipher(QStringLiteral("a"));
    ASSERT_TRUE(SecretCipher::isCurrentForm(current));
    const QString body = current.mid(5);
    ASSERT_EQ(body.size(), 40);
    const QString older = OlderSecretForm::encipher(QStringLiteral("旧密码"), OlderSecretForm::key());
    struct Case
    {
        const char *name;
        QString stored;
        bool damaged;
        bool leftOfValue;
    };
    const Case cases[] = {
        {"its colon changed", QStringLiteral("aes2;") + body, true, true},
        {"its colon lost", QStringLiteral("aes2") + body, true, true},
        {"its number lost", QStringLiteral("aes:") + body, true, true},
        {"two characters lost", QStringLiteral("es2") + body, true, true},
        {"a letter changed", QStringLiteral("aez2:") + body, true, true},
        {"another number", QStringLiteral("aes3:") + body, true, true},
        {"in capitals", QStringLiteral("AES2:") + body, true, true},
        {"a space before it", QStringLiteral(" aes2:") + body, true, true},
        {"two characters before it", QStringLiteral("\"'aes2:") + body, true, true},
        {"the older form's colon changed", QStringLiteral("aes1;") + older.mid(5), true, true},
        {"the current form", current, false, false},
        {"the older form", older, false, false},
        {"the current form in quotes", QLatin1Char('"') + current + QLatin1Char('"'), false, false},
        {"its opening quote damaged", QStringLiteral("x") + current + QLatin1Char('"'), false, false},
        {"a comment after it", QLatin1Char('"') + current + QStringLiteral("\" ; note"), false, false},
        {"two characters lost in quotes", QStringLiteral("\"es2") + body + QLatin1Char('"'), false, false},
        {"three characters lost, longer than a password", QStringLiteral("s2") + body, false, true},
        {"the prefix gone", body, false, true},
        {"the prefix gone, longer than a password", QLatin1Char('A') + body, false, true},
        {"a short body", QStringLiteral("aes2;") + body.left(39), false, true},
        {"cut to 30 characters", QStringLiteral("aes2;") + body.left(25), false, true},
        {"cut after its first letter", QStringLiteral("a"), false, true},
        {"cut after its number", QStringLiteral("aes2"), false, true},
        {"a body that is no base64", QStringLiteral("aes2;") + body.left(20) + QStringLiteral("-") + body.mid(20), false,
         false},
        {"a password", QStringLiteral("S3cret-密码-123"), false, false},
        {"a password beginning like the prefix", QStringLiteral("aes2024!"), false, false},
        {"a password of base64 digits as long as a body", QString(40, QLatin1Char('x')), false, true},
        {"a password of base64 digits", QString(39, QLatin1Char('x')), false, false},
        {"a password beginning like it, then base64 digits", QStringLiteral("aes2") + QString(36, QLatin1Char('x')), false, true},
        {"a password beginning like it, then others", QStringLiteral("aes2-pass-word"), false, false},
        {"an authentication code", QStringLiteral("AUTHCODE0123456789"), false, false},
        {"nothing", QString(), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SecretCipher::looksDamaged(c.stored), c.damaged) << c.name;
        EXPECT_EQ(SecretCipher::mayBeLeftOfValue(c.stored), c.leftOfValue) << c.name;
        QString read;
        EXPECT_FALSE(c.damaged && cipher.decipher(c.stored, &read)) << c.name;
    }
}
