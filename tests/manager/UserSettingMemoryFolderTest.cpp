#include "manager/UserSettingManager.h"

#include "platform/FileLock.h"
#include "platform/MemoryFolder.h"
#include "support/ChildRun.h"
#include "support/PrivateMemoryFolder.h"
#include "support/UserSettingFiles.h"
#include "util/QtIniFolder.h"
#include "util/SecretCipher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Set in a child run of this program: "<what>|<settings file>".
const char *const kChildVariable = "VK_MEMORY_FOLDER_CHILD";

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);
const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);

std::string shown(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

void say(const QString &line)
{
    std::printf("child: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

[[noreturn]] void stop(const QString &why)
{
    say(QStringLiteral("stopped ") + why);
    ::_exit(2);
}

// What one manager reads and saves at a point of the run: "<point> <password>
// <code> <stored or refused> <notices so far>".
class Run
{
public:
    explicit Run(const QString &settingsPath)
        : manager(settingsPath)
    {
        QObject::connect(&manager, &UserSettingManager::notice, [this](const QString &text) { told << text; });
    }

    void at(const QString &point, const QString &account)
    {
        const QString password = manager.loginValue(kPassword, QStringLiteral("none")).toString();
        const QString code = manager.loginValue(kAuthCode, QStringLiteral("none")).toString();
        const bool stored = manager.setLoginValue(kAccount, account);
        say(QStringLiteral("%1 %2 %3 %4 %5")
                .arg(point, password, code, stored ? QStringLiteral("stored") : QStringLiteral("refused"))
                .arg(told.size()));
    }

    UserSettingManager manager;
    QStringList told;
};

// A client runs on while its memory folder fills up (a private tmpfs of
// 64 KiB) or while it cannot be written and the temporary folder is gone,
// then has room again.
[[noreturn]] void readWithoutRoom(const QString &condition, const QString &settingsPath)
{
    QString error;
    const bool full = condition == QLatin1String("full");
    if (!PrivateMemoryFolder::mount(!full, &error))
        stop(error);
    if (!full)
        qputenv("TMPDIR", QFile::encodeName(settingsPath + QStringLiteral(".missing/tmp")));
    Run run(settingsPath);
    if (full) {
        run.at(QStringLiteral("before"), QStringLiteral("880001"));
        if (!PrivateMemoryFolder::fill(&error))
            stop(error);
    }
    run.at(QStringLiteral("during"), QStringLiteral("880002"));
    if (!(full ? PrivateMemoryFolder::makeRoom(&error) : PrivateMemoryFolder::makeWritable(&error)))
        stop(error);
    run.at(QStringLiteral("after"), QStringLiteral("880003"));
    for (const QString &text : qAsConst(run.told))
        say(QStringLiteral("told ") + text);
    ::_exit(0);
}

bool plant(const QString &path, const QByteArray &text, qint64 ageMs)
{
    QFile file(path);
    // Flushed before the time is set: written at close, the bytes would stamp
    // the file again.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
           && file.write(text) == text.size() && file.flush()
           && file.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime);
}

// What ended processes left in the memory folder: a folder of a process
// killed in a call (its file in it, an older client's password in clear),
// one of a process still running (its lock held), and a folder of the form
// an earlier version made, with a file a killed call left and one a call
// under way holds. The first read of a client starting then removes what the
// ended ones left, and nothing else.
[[noreturn]] void startAfterEndedProcesses(const QString &settingsPath)
{
    QString error;
    if (!PrivateMemoryFolder::mount(false, &error))
        stop(error);
    const QString root = QString::fromLatin1(PrivateMemoryFolder::path);
    const QStringList planted = {root + QStringLiteral("/qt-ini-4242-Ended1/1.ini"),
                                 root + QStringLiteral("/qt-ini-4343-Alive1/1.ini"),
                                 root + QStringLiteral("/qt-ini-AbCdE1/7.ini"), root + QStringLiteral("/qt-ini-AbCdE1/8.ini")};
    const QByteArray clear = "[General]\nlogin_password_1=pw-in-clear\n";
    if (!plant(planted[0], clear, 0) || !plant(planted[1], clear, 0) || !plant(planted[2], clear, 120000)
        || !plant(planted[3], clear, 0))
        stop(QStringLiteral("plant"));
    FileLock alive;
    if (alive.tryLockFolder(root + QStringLiteral("/qt-ini-4343-Alive1"), QStringLiteral(".lock"), &error)
        != FileLock::Result::Locked)
        stop(error);
    Run run(settingsPath);
    run.at(QStringLiteral("started"), QStringLiteral("880001"));
    QStringList left;
    for (const QString &path : planted + QStringList{QFileInfo(planted[0]).absolutePath()}) {
        if (QFileInfo::exists(path))
            left << QFileInfo(path).absolutePath().section(QLatin1Char('/'), -1) + QLatin1Char('/')
                        + QFileInfo(path).fileName();
    }
    say(QStringLiteral("left ") + left.join(QLatin1Char(' ')));
    ::_exit(0);
}

// The memory folder through which Qt reads and writes the settings' texts
// is the reader's, never the files': its failure sets nothing aside, loses
// no secret and holds back only what would write over what was not read.
class UserSettingMemoryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QStringList child = qEnvironmentVariable(kChildVariable).split(QLatin1Char('|'));
        if (child.first() == QLatin1String("ended"))
            startAfterEndedProcesses(child.value(1));
        if (!child.first().isEmpty())
            readWithoutRoom(child.first(), child.value(1));
        ASSERT_TRUE(files.isValid());
        SecretCipher cipher(files.keyPath());
        ASSERT_TRUE(files.writeSettingsByQt({{kAccount, QStringLiteral("880001")},
                                             {QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1}}));
        ASSERT_TRUE(files.writeSecrets("login_password_1=" + cipher.encipher(QStringLiteral("pw-1")).toLatin1()
                                       + "\nlogin_authcode=" + cipher.encipher(QStringLiteral("code-1")).toLatin1()
                                       + "\n"));
    }

    // The child's lines, or a skip when it could not have a memory folder of
    // its own.
    QStringList childRun(const QString &what)
    {
        const std::unique_ptr<QProcess> child = ChildRun::start(
            kChildVariable, what + QLatin1Char('|') + files.settingsPath(), PrivateMemoryFolder::through());
        EXPECT_TRUE(child->waitForFinished(120000));
        QString said;
        if (PrivateMemoryFolder::refused(*child, &said)) {
            skipped = said;
            return {};
        }
        QStringList lines;
        for (const QByteArray &line : child->readAllStandardOutput().split('\n')) {
            if (line.startsWith("child: "))
                lines << QString::fromUtf8(line.mid(7));
        }
        return lines;
    }

    UserSettingFiles files;
    QString skipped;
};

} // namespace

// A private memory folder full, or unwritable with the temporary folder
// gone: the files are read as not read this time (said once each, naming
// them), nothing is set aside and no byte of them changes, and nothing is
// saved over them; once there is room again, the same process reads both
// secrets and saves.
TEST_F(UserSettingMemoryFolderTest, AFolderFullOrUnwritableIsNoDamageOfTheFiles)
{
    for (const QString &condition : {QStringLiteral("full"), QStringLiteral("unwritable")}) {
        SCOPED_TRACE(condition.toStdString());
        const QByteArray secrets = files.secretsText();
        const QStringList lines = childRun(condition);
        if (!skipped.isEmpty())
            GTEST_SKIP() << "no mount namespace: " << skipped.toStdString();
        QStringList expected;
        if (condition == QLatin1String("full"))
            expected << QStringLiteral("before pw-1 code-1 stored 0");
        expected << QStringLiteral("during none none refused 2") << QStringLiteral("after pw-1 code-1 stored 2");
        ASSERT_EQ(shown(lines.mid(0, expected.size())), shown(expected));
        const QStringList told = lines.mid(expected.size());
        ASSERT_EQ(told.size(), 2);
        EXPECT_TRUE(told[0].contains(files.settingsPath()) && told[0].contains(QStringLiteral("这次未能读取")))
            << told[0].toStdString();
        EXPECT_TRUE(told[1].contains(files.secretsPath()) && told[1].contains(QStringLiteral("这次未能读取")))
            << told[1].toStdString();
        EXPECT_EQ(files.besideSettings(QStringLiteral("damaged")), QStringList());
        EXPECT_EQ(files.secretsText(), secrets);
        EXPECT_EQ(files.settingsReadByQt().value(kAccount).toString(), QStringLiteral("880003"));
    }
}

// The process's own folder removed while it runs (a cleaner, a logout's
// removal of the user's shared memory): the next read makes it again and
// reads both secrets, nothing set aside, nothing told.
TEST_F(UserSettingMemoryFolderTest, TheProcesssFolderRemovedWhileItRunsIsMadeAgain)
{
    UserSettingManager manager;
    QStringList told;
    QObject::connect(&manager, &UserSettingManager::notice, [&](const QString &text) { told << text; });
    ASSERT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-1"));
    const QDir memory(MemoryFolder::path());
    const QStringList own =
        memory.entryList({QStringLiteral("qt-ini-%1-*").arg(QCoreApplication::applicationPid())}, QDir::Dirs);
    ASSERT_EQ(own.size(), 1);
    ASSERT_TRUE(QDir(memory.filePath(own.first())).removeRecursively());
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-1"));
    EXPECT_EQ(manager.loginValue(kAuthCode).toString(), QStringLiteral("code-1"));
    EXPECT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880002")));
    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(files.besideSettings(QStringLiteral("damaged")), QStringList());
    EXPECT_EQ(memory.entryList({QStringLiteral("qt-ini-%1-*").arg(QCoreApplication::applicationPid())}, QDir::Dirs).size(),
              1);
}

// Another client's first read sweeps the memory folder, and may meet a
// folder this process has just made and not locked yet: the sweep takes it
// and removes it, or holds it still. Either way the process makes another
// and the read goes on; only when each folder it makes is taken does this
// read fail, said once for each file, naming it, the files as they were.
TEST_F(UserSettingMemoryFolderTest, AFolderTakenBeforeItsLockGivesWayToAnother)
{
    UserSettingManager manager;
    QStringList told;
    QObject::connect(&manager, &UserSettingManager::notice, [&](const QString &text) { told << text; });
    ASSERT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-1"));
    const QDir memory(MemoryFolder::path());
    const QString ownFolders = QStringLiteral("qt-ini-%1-*").arg(QCoreApplication::applicationPid());
    const QByteArray settings = files.settingsText();
    const struct
    {
        const char *name;
        bool removed;
        int taken;
        const char *read;
    } cases[] = {
        {"taken and removed once", true, 1, "pw-1"},
        {"held by the sweep once", false, 1, "pw-1"},
        {"taken and removed each time", true, 100, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        const QStringList own = memory.entryList({ownFolders}, QDir::Dirs);
        ASSERT_EQ(own.size(), 1);
        ASSERT_TRUE(QDir(memory.filePath(own.first())).removeRecursively());
        int taken = 0;
        std::vector<std::unique_ptr<FileLock>> sweeps;
        QtIniFolder::madeForTests = [&](const QString &made) {
            if (taken++ >= c.taken)
                return;
            auto sweep = std::make_unique<FileLock>();
            QString error;
            ASSERT_EQ(sweep->tryLockFolder(made, QStringLiteral(".lock"), &error), FileLock::Result::Locked)
                << error.toStdString();
            if (c.removed) {
                ASSERT_TRUE(QDir(made).removeRecursively());
                return;
            }
            sweeps.push_back(std::move(sweep));
        };
        EXPECT_EQ(manager.loginValue(kPassword, QStringLiteral("none")).toString(), QLatin1String(c.read));
        QtIniFolder::madeForTests = nullptr;
        sweeps.clear();
        for (const QString &folder : memory.entryList({ownFolders}, QDir::Dirs)) {
            FileLock lock;
            QString error;
            if (lock.tryLockFolder(memory.filePath(folder), QStringLiteral(".lock"), &error) == FileLock::Result::Locked)
                ASSERT_TRUE(QDir(memory.filePath(folder)).removeRecursively());
        }
        if (QLatin1String(c.read) == QLatin1String("none")) {
            ASSERT_EQ(told.size(), 2);
            EXPECT_TRUE(told[0].contains(files.settingsPath()) && told[0].contains(QStringLiteral("这次未能读取")))
                << told[0].toStdString();
            EXPECT_TRUE(told[1].contains(files.secretsPath()) && told[1].contains(QStringLiteral("这次未能读取")))
                << told[1].toStdString();
        } else {
            EXPECT_EQ(told, QStringList());
        }
        EXPECT_EQ(files.settingsText(), settings);
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-1"));
    }
}

// What killed processes left in the memory folder (an older client's
// password in clear among it) is removed by the next client's first read:
// the folders whose process ended, and a killed call's file in a folder an
// earlier version made; a running process's folder, and a file a call may
// still hold, stay.
TEST_F(UserSettingMemoryFolderTest, WhatEndedProcessesLeftIsRemovedByTheNextStart)
{
    const QStringList lines = childRun(QStringLiteral("ended"));
    if (!skipped.isEmpty())
        GTEST_SKIP() << "no mount namespace: " << skipped.toStdString();
    EXPECT_EQ(shown(lines), "started pw-1 code-1 stored 0\nleft qt-ini-4343-Alive1/1.ini qt-ini-AbCdE1/8.ini");
}
