#include "manager/UserSettingManager.h"

#include "support/ChildRun.h"
#include "support/LogCapture.h"
#include "support/UserSettingFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include <unistd.h>

namespace {

// Set in a child run of this program: what the child does.
const char *const kChildVariable = "VK_USER_SETTING_CHILD";
// A child's exit at a cut point, as a kill leaves the files.
constexpr int kKilledCode = 86;
constexpr int kRounds = 40;

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);
const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);
const QString kRemember = QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword);

// A login to remember, the whole of it named after its account.
QVariantMap login(const QString &account)
{
    return {{kRemember, 1},
            {kAccount, account},
            {kPassword, QStringLiteral("pw-") + account},
            {QLatin1String(UserSettingManager::kLoginAppId), QStringLiteral("app-") + account},
            {kAuthCode, QStringLiteral("code-") + account}};
}

// What a start would fill in: "none" when nothing is remembered, the
// account when the whole of its login is, "mixed: …" otherwise.
QString remembered(const QString &settingsPath)
{
    UserSettingManager manager(settingsPath);
    if (manager.loginValue(kRemember, 0).toInt() == 0)
        return QStringLiteral("none");
    const QString account = manager.loginValue(kAccount).toString();
    QVariantMap read;
    for (const QString &name : login(account).keys())
        read.insert(name, manager.loginValue(name));
    read.insert(kRemember, read.value(kRemember).toInt());
    if (read == login(account))
        return account;
    QStringList shown;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        shown << it.key() + QLatin1Char('=') + it.value().toString();
    return QStringLiteral("mixed: ") + shown.join(QLatin1Char(' '));
}

// Saves its own secret and its own setting kRounds times, reading back
// before each save what it stored last; prints what came of it.
[[noreturn]] void saveRounds(const QString &path, const QString &role)
{
    const QString secret = role == QLatin1String("A") ? kPassword : kAuthCode;
    const QString setting = role == QLatin1String("A") ? QStringLiteral("login_appid") : QStringLiteral("login_productInfo");
    UserSettingManager manager(path);
    // Both start saving together: each says it is ready and waits for the
    // word.
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        ::_exit(3);
    int stored = 0;
    int refused = 0;
    int lost = 0;
    QString last;
    for (int round = 0; round < kRounds; ++round) {
        if (!last.isEmpty() && (manager.loginValue(secret).toString() != last || manager.loginValue(setting).toString() != last))
            ++lost;
        const QString value = QStringLiteral("%1-%2").arg(role).arg(round);
        const bool secretStored = manager.setLoginValue(secret, value);
        const bool settingStored = manager.setLoginValue(setting, value);
        if (secretStored && settingStored) {
            ++stored;
            last = value;
        } else {
            ++refused;
        }
    }
    std::printf("stored %d refused %d lost %d last %s\n", stored, refused, lost, last.toUtf8().constData());
    std::fflush(stdout);
    ::_exit(0);
}

// Saves the login of account B over a remembered one, killed (an exit
// without any cleaning up) at the cutAt-th file call, or failing it with a
// full disk; prints whether the save reported it stored.
[[noreturn]] void saveCut(const QString &path, int cutAt, bool kill)
{
    int calls = 0;
    UserSettingManager manager(path, [&](const char *, const QString &) {
        if (++calls != cutAt)
            return 0;
        if (kill)
            ::_exit(kKilledCode);
        return ENOSPC;
    });
    const bool stored = manager.setLoginValues(login(QStringLiteral("B")));
    std::printf("%s %d\n", stored ? "stored" : "refused", calls < cutAt ? 0 : 1);
    std::fflush(stdout);
    ::_exit(0);
}

// Saves a secret, pausing once its new file is written and before it takes
// the file's name, until told to go on; prints whether it was stored.
[[noreturn]] void savePaused(const QString &path)
{
    bool paused = false;
    UserSettingManager manager(path, [&](const char *call, const QString &) {
        if (qstrcmp(call, "rename") == 0 && !std::exchange(paused, true)) {
            std::printf("paused\n");
            std::fflush(stdout);
            char go[8] = {};
            if (!std::fgets(go, sizeof go, stdin))
                ::_exit(3);
        }
        return 0;
    });
    std::printf("%s\n", manager.setLoginValue(kPassword, QStringLiteral("A-1")) ? "stored" : "refused");
    std::fflush(stdout);
    ::_exit(0);
}

// Saves a login, killed (an exit without any cleaning up) once the bytes of
// a file whose name starts so are written, before it takes its name.
[[noreturn]] void saveKilledAfterWriting(const QString &path, const QString &prefix)
{
    UserSettingManager manager(path, [&](const char *call, const QString &written) {
        if (qstrcmp(call, "rename") == 0 && written.startsWith(prefix))
            ::_exit(kKilledCode);
        return 0;
    });
    manager.setLoginValues(login(QStringLiteral("B")));
    ::_exit(0);
}

// An older client: Qt's own INI writer, no lock of ours. Each line "set
// <value>" saves the value as its password; it says "saved" after each.
[[noreturn]] void olderClient(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    char line[256] = {};
    while (std::fgets(line, sizeof line, stdin)) {
        const QString command = QString::fromUtf8(line).trimmed();
        if (!command.startsWith(QLatin1String("set ")))
            break;
        settings.setValue(kPassword, command.mid(4));
        settings.sync();
        std::printf("saved %d\n", int(settings.status()));
        std::fflush(stdout);
    }
    ::_exit(0);
}

// Holds Qt's lock of the settings file (an older client in the middle of a
// write, or stopped there): until told, or ended without letting go.
[[noreturn]] void holdQtLock(const QString &path, bool dies)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(0))
        ::_exit(3);
    std::printf("locked\n");
    std::fflush(stdout);
    if (dies)
        ::_exit(0);
    char go[8] = {};
    std::fgets(go, sizeof go, stdin);
    lock.unlock();
    ::_exit(0);
}

// Saves the other secret once, not waiting for another process's lock.
[[noreturn]] void saveOnce(const QString &path)
{
    UserSettingManager manager(path);
    manager.lockWaitMs = 0;
    std::printf("%s\n", manager.setLoginValue(kAuthCode, QStringLiteral("B-1")) ? "stored" : "refused");
    std::fflush(stdout);
    ::_exit(0);
}

class UserSettingProcessesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QStringList child = qEnvironmentVariable(kChildVariable).split(QLatin1Char('|'));
        if (child.first() == QLatin1String("save"))
            saveRounds(child.value(1), child.value(2));
        if (child.first() == QLatin1String("pause"))
            savePaused(child.value(1));
        if (child.first() == QLatin1String("once"))
            saveOnce(child.value(1));
        if (child.first() == QLatin1String("cut"))
            saveCut(child.value(1), child.value(2).toInt(), child.value(3) == QLatin1String("kill"));
        if (child.first() == QLatin1String("written"))
            saveKilledAfterWriting(child.value(1), child.value(2));
        if (child.first() == QLatin1String("older"))
            olderClient(child.value(1));
        if (child.first() == QLatin1String("qtlock"))
            holdQtLock(child.value(1), child.value(2) == QLatin1String("dies"));
        ASSERT_TRUE(files.isValid());
    }

    // A run of this program's current test as a child that does `what`.
    static std::unique_ptr<QProcess> start(const QString &what) { return ChildRun::start(kChildVariable, what); }

    // The child's exit code once it ended, the last line it printed in
    // *output (the test program's own lines come before it).
    // Waits for the child's next line that starts so.
    static bool lineFrom(QProcess &process, const QByteArray &start, int waitMs = 60000)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (process.canReadLine()) {
                if (process.readLine().startsWith(start))
                    return true;
            }
            const qint64 left = waitMs - waited.elapsed();
            if (left <= 0 || !process.waitForReadyRead(int(left)))
                return false;
        }
    }

    static int finished(QProcess &process, QByteArray *output)
    {
        EXPECT_TRUE(process.waitForFinished(120000));
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        *output = lines.last() + '\n';
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    UserSettingFiles files;
};

} // namespace

// Two clients (of two data folders) share one user's settings: each saves
// its own secret and setting again and again while the other does. Every
// save is stored, and none is lost to the other's (each reads back what it
// stored last, and the files end with both last saves).
TEST_F(UserSettingProcessesTest, TwoProcessesSavingAtOnceLoseNoSaveReportedStored)
{
    const std::unique_ptr<QProcess> first = start(QStringLiteral("save|%1|A").arg(files.settingsPath()));
    const std::unique_ptr<QProcess> second = start(QStringLiteral("save|%1|B").arg(files.settingsPath()));
    for (QProcess *child : {first.get(), second.get()}) {
        while (!child->canReadLine() || !child->readLine().startsWith("ready"))
            ASSERT_TRUE(child->canReadLine() || child->waitForReadyRead(60000)) << child->readAllStandardError().toStdString();
    }
    for (QProcess *child : {first.get(), second.get()})
        child->write("go\n");
    QByteArray firstOutput;
    QByteArray secondOutput;
    ASSERT_EQ(finished(*first, &firstOutput), 0) << first->readAllStandardError().toStdString();
    ASSERT_EQ(finished(*second, &secondOutput), 0) << second->readAllStandardError().toStdString();
    const QByteArray each = QByteArray("stored ") + QByteArray::number(kRounds) + " refused 0 lost 0 last ";
    EXPECT_EQ(firstOutput, each + "A-" + QByteArray::number(kRounds - 1) + '\n');
    EXPECT_EQ(secondOutput, each + "B-" + QByteArray::number(kRounds - 1) + '\n');
    UserSettingManager manager(files.settingsPath());
    const QString lastA = QStringLiteral("A-%1").arg(kRounds - 1);
    const QString lastB = QStringLiteral("B-%1").arg(kRounds - 1);
    EXPECT_EQ(manager.loginValue(kPassword).toString(), lastA);
    EXPECT_EQ(manager.loginValue(QStringLiteral("login_appid")).toString(), lastA);
    EXPECT_EQ(manager.loginValue(kAuthCode).toString(), lastB);
    EXPECT_EQ(manager.loginValue(QStringLiteral("login_productInfo")).toString(), lastB);
    // Each replacement's temporary was its own and is gone.
    EXPECT_EQ(QDir(files.folder()).entryList({QStringLiteral("*.new-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A save by one process in the middle of another's (its new file written,
// not yet named) is never stored only to be written over: it waits for the
// other (here refused at once, its wait cut to nothing), and what either
// reports stored is stored.
TEST_F(UserSettingProcessesTest, ASaveAmidAnotherProcesssSaveIsNeverWrittenOver)
{
    const std::unique_ptr<QProcess> first = start(QStringLiteral("pause|%1").arg(files.settingsPath()));
    while (!first->canReadLine() || !first->readLine().startsWith("paused"))
        ASSERT_TRUE(first->canReadLine() || first->waitForReadyRead(60000)) << first->readAllStandardError().toStdString();
    const std::unique_ptr<QProcess> second = start(QStringLiteral("once|%1").arg(files.settingsPath()));
    QByteArray secondOutput;
    ASSERT_EQ(finished(*second, &secondOutput), 0) << second->readAllStandardError().toStdString();
    first->write("go\n");
    QByteArray firstOutput;
    ASSERT_EQ(finished(*first, &firstOutput), 0) << first->readAllStandardError().toStdString();
    EXPECT_EQ(firstOutput, "stored\n");
    EXPECT_EQ(secondOutput, "refused\n");
    UserSettingManager manager(files.settingsPath());
    if (firstOutput == "stored\n") {
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("A-1"));
    }
    if (secondOutput == "stored\n") {
        EXPECT_EQ(manager.loginValue(kAuthCode).toString(), QStringLiteral("B-1"));
    }
}

// A login saved over a remembered one is remembered whole or not at all,
// whatever step of the save a kill or a full disk cuts: a start never fills
// one account's name with another's password. A save that reports it failed
// leaves the login remembered before; one that reports it stored, the new.
TEST_F(UserSettingProcessesTest, ALoginIsRememberedWholeOrNotAtAllAtEveryCutPoint)
{
    for (const bool kill : {true, false}) {
        bool cut = true;
        for (int cutAt = 1; cut; ++cutAt) {
            SCOPED_TRACE(testing::Message() << (kill ? "killed" : "disk full") << " at file call " << cutAt);
            ASSERT_LT(cutAt, 50);
            for (const QString &path : {files.settingsPath(), files.secretsPath()})
                QFile::remove(path);
            {
                UserSettingManager manager(files.settingsPath());
                ASSERT_TRUE(manager.setLoginValues(login(QStringLiteral("A"))));
            }
            ASSERT_EQ(remembered(files.settingsPath()), QStringLiteral("A"));
            const std::unique_ptr<QProcess> child =
                start(QStringLiteral("cut|%1|%2|%3").arg(files.settingsPath()).arg(cutAt).arg(kill ? "kill" : "full"));
            QByteArray output;
            const int code = finished(*child, &output);
            const QString after = remembered(files.settingsPath());
            if (code == kKilledCode) {
                EXPECT_TRUE(after == QLatin1String("A") || after == QLatin1String("B") || after == QLatin1String("none"))
                    << after.toStdString();
                continue;
            }
            ASSERT_EQ(code, 0) << child->readAllStandardError().toStdString();
            cut = output.endsWith(" 1\n");
            EXPECT_EQ(after, output.startsWith("stored") ? QStringLiteral("B") : QStringLiteral("A")) << output.constData();
        }
    }
}

// A save killed after its temporary was made leaves it beside the file
// (it deciphers with the key beside it). The next save removes what this
// client's saves leave, and only that: the user's own regular files of that
// name, owner-only as a save makes them; never a link (nor what it names), a
// file of two names, another user's file, a file readable by others, nor the
// user's own files named as Qt's writer names its temporaries
// ("FuturesVorbek.ini.MyCopy": this client never runs Qt's writer there).
TEST_F(UserSettingProcessesTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    {
        UserSettingManager manager(files.settingsPath());
        ASSERT_TRUE(manager.setLoginValues(login(QStringLiteral("A"))));
    }
    const std::unique_ptr<QProcess> child =
        start(QStringLiteral("written|%1|FuturesVorbek.ini.secrets.new-").arg(files.settingsPath()));
    QByteArray output;
    ASSERT_EQ(finished(*child, &output), kKilledCode) << child->readAllStandardError().toStdString();
    const QStringList killed = QDir(files.folder()).entryList({QStringLiteral("FuturesVorbek.ini.secrets.new-*")},
                                                              QDir::Files | QDir::Hidden);
    ASSERT_EQ(killed.size(), 1);
    EXPECT_TRUE(UserSettingFiles::text(files.folder() + QLatin1Char('/') + killed.first()).contains("login_password_1=aes2:"));
    const QDir folder(files.folder());
    const auto plant = [&](const QString &name, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("[General]\nlogin_account=880001\n") > 0
               && file.setPermissions(permissions);
    };
    const QStringList leftovers = {QStringLiteral("FuturesVorbek.ini.new-0123abcd")};
    for (const QString &name : leftovers)
        ASSERT_TRUE(plant(name));
    const QString outside = folder.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(plant(QStringLiteral("outside")));
    QStringList kept = {QStringLiteral("FuturesVorbek.ini.backup"), QStringLiteral("FuturesVorbek.ini.BACKUP"),
                        QStringLiteral("FuturesVorbek.ini.secrets.new-0123abc"),
                        QStringLiteral("FuturesVorbek.ini.AbCdEf"), QStringLiteral("FuturesVorbek.ini.MyCopy"),
                        QStringLiteral("FuturesVorbek.ini.OLDone"),
                        QStringLiteral("FuturesVorbek.ini.new-fedcba98"), QStringLiteral("twin")};
    for (const QString &name : kept.mid(0, 6))
        ASSERT_TRUE(plant(name));
    kept << QStringLiteral("FuturesVorbek.ini.secrets.new-76543210");
    ASSERT_TRUE(plant(kept.last(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(plant(QStringLiteral("twin")));
    ASSERT_EQ(::link(QFile::encodeName(folder.filePath(QStringLiteral("twin"))).constData(),
                     QFile::encodeName(folder.filePath(QStringLiteral("FuturesVorbek.ini.new-fedcba98"))).constData()),
              0);
    kept << QStringLiteral("FuturesVorbek.ini.secrets.new-89abcdef");
    ASSERT_TRUE(QFile::link(outside, folder.filePath(kept.last())));
    if (::geteuid() == 0) {
        kept << QStringLiteral("FuturesVorbek.ini.XyZabc");
        ASSERT_TRUE(plant(kept.last()));
        ASSERT_EQ(::chown(QFile::encodeName(folder.filePath(kept.last())).constData(), 65534, 65534), 0);
    }
    const QByteArray outsideBefore = UserSettingFiles::text(outside);

    UserSettingManager manager(files.settingsPath());
    ASSERT_TRUE(manager.setLoginValue(QStringLiteral("login_appid"), QStringLiteral("app-C")));
    const QStringList after = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : killed + leftovers)
        EXPECT_FALSE(after.contains(name)) << name.toStdString();
    for (const QString &name : qAsConst(kept))
        EXPECT_TRUE(after.contains(name)) << name.toStdString();
    EXPECT_EQ(UserSettingFiles::text(outside), outsideBefore);
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-A"));
}

// An older client (Qt's own writer, no lock of ours) saving its password
// while this client takes the older secrets out of the settings file: the
// older client's save waits for Qt's lock, which the taking holds from its
// reading to its writing, and lands after it, so its newest password is
// never removed without being taken; the next start takes it.
TEST_F(UserSettingProcessesTest, AnOlderClientsNewestSaveIsNeverRemovedUntaken)
{
    const std::unique_ptr<QProcess> older = start(QStringLiteral("older|%1").arg(files.settingsPath()));
    older->write("set first\n");
    ASSERT_TRUE(lineFrom(*older, "saved 0")) << older->readAllStandardError().toStdString();
    bool savedWithin = false;
    {
        // The older client saves again once the taking has read the file and
        // is about to write it; what it saved within a second is what a lock
        // that does not hold would have let it save in the middle.
        bool asked = false;
        UserSettingManager manager(files.settingsPath(), [&](const char *call, const QString &path) {
            if (!asked && qstrcmp(call, "made") == 0 && path.startsWith(QLatin1String("FuturesVorbek.ini.new-"))) {
                asked = true;
                older->write("set second\n");
                savedWithin = lineFrom(*older, "saved", 1000);
            }
            return 0;
        });
        EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("first"));
        EXPECT_TRUE(asked);
    }
    if (!savedWithin) {
        ASSERT_TRUE(lineFrom(*older, "saved 0")) << older->readAllStandardError().toStdString();
    }
    older->write("quit\n");
    QByteArray output;
    ASSERT_EQ(finished(*older, &output), 0);
    UserSettingManager restarted(files.settingsPath());
    EXPECT_EQ(restarted.loginValue(kPassword).toString(), QStringLiteral("second"));
    EXPECT_FALSE(UserSettingFiles::text(files.settingsPath()).contains("login_password_1"));
}

// Qt's own lock of the settings file (an older client's writes take it)
// never holds a save longer than the save's own wait: a lock file a writer
// killed before it wrote its line into it (Qt waits 30 s on one) is removed,
// as is one whose holder ended (Qt's own rule); while a live holder keeps it,
// the save is refused after its wait and the holder's file stays; once it
// lets go, the save is stored.
TEST_F(UserSettingProcessesTest, QtsLockHoldsNoSaveLongerThanItsWait)
{
    const QString qtLock = files.settingsPath() + QStringLiteral(".lock");
    const auto emptyLock = [&](qint64 ageMs) {
        QFile file(qtLock);
        return file.open(QIODevice::WriteOnly)
               && file.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime);
    };
    for (const qint64 age : {Q_INT64_C(0), Q_INT64_C(2000)}) {
        SCOPED_TRACE(testing::Message() << "an empty lock file made " << age << " ms before");
        ASSERT_TRUE(emptyLock(age));
        UserSettingManager manager(files.settingsPath());
        EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("pw-%1").arg(age)));
        EXPECT_FALSE(QFile::exists(qtLock));
    }
    {
        const std::unique_ptr<QProcess> ended = start(QStringLiteral("qtlock|%1|dies").arg(files.settingsPath()));
        QByteArray output;
        ASSERT_EQ(finished(*ended, &output), 0);
        ASSERT_EQ(output, "locked\n");
        ASSERT_TRUE(QFile::exists(qtLock));
        UserSettingManager manager(files.settingsPath());
        EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("pw-ended")));
    }
    const std::unique_ptr<QProcess> holder = start(QStringLiteral("qtlock|%1|holds").arg(files.settingsPath()));
    ASSERT_TRUE(lineFrom(*holder, "locked")) << holder->readAllStandardError().toStdString();
    {
        // Held long since (a client stopped in a debugger): no age makes a
        // live holder's lock one to remove.
        QFile file(qtLock);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    const QByteArray held = UserSettingFiles::text(qtLock);
    UserSettingManager manager(files.settingsPath());
    manager.lockWaitMs = 300;
    {
        LogCapture log;
        EXPECT_FALSE(manager.setLoginValue(kPassword, QStringLiteral("pw-held")));
        EXPECT_EQ(log.countAt(QStringLiteral("另一个程序正在写入用户设置（%1）").arg(qtLock), LogCapture::Error), 1);
    }
    EXPECT_EQ(UserSettingFiles::text(qtLock), held);
    holder->write("go\n");
    QByteArray output;
    ASSERT_EQ(finished(*holder, &output), 0);
    EXPECT_TRUE(manager.setLoginValue(kPassword, QStringLiteral("pw-free")));
    EXPECT_EQ(manager.loginValue(kPassword).toString(), QStringLiteral("pw-free"));
}
