#include "manager/UserSettingManager.h"

#include "support/LogCapture.h"
#include "support/UserSettingFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);

// Opens and closes a FIFO's other end: a reader waiting on it goes on.
// Whether there was a reader: without one, the open fails.
bool letGo(const QString &fifo)
{
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

class UserSettingFileKindsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    UserSettingFiles files;
};

} // namespace

// A FIFO or a second name (hard link) at the settings file or at Qt's lock
// of it holds no read and no save: each is refused, naming the file (as a
// link or a folder there is), or read; a FIFO is never opened, so nothing
// waits for a writer to come to it. The settings hold an older client's
// password, so that the reads find work to do under the locks.
TEST_F(UserSettingFileKindsTest, AFifoOrAHardLinkAtASettingsNameHoldsNothing)
{
    const QString qtLock = files.settingsPath() + QStringLiteral(".lock");
    const QString elsewhere = files.folder() + QStringLiteral("/elsewhere");
    const auto fifo = [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    const auto hardLink = [&](const QString &path) {
        QFile file(elsewhere);
        return (QFile::exists(elsewhere) || (file.open(QIODevice::WriteOnly) && file.write("x") == 1 && file.flush()))
               && ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()) == 0;
    };
    const struct
    {
        const char *name;
        QString path;
        std::function<bool(const QString &)> make;
        // What a read gives, "none" for nothing; whether a save is stored,
        // and what its refusal says of the file.
        const char *account;
        const char *password;
        bool saved;
        const char *why;
    } cases[] = {
        {"a FIFO at Qt's lock", qtLock, fifo, "880001", "pw-older", false, "不是普通文件"},
        {"a hard link at Qt's lock", qtLock, hardLink, "880001", "pw-older", false, "有2个名字（硬链接）"},
        {"a FIFO at the settings file", files.settingsPath(), fifo, "none", "none", false, "不是普通文件"},
        {"a hard link at the settings file", files.settingsPath(), hardLink, "880001", "pw-older", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool isFifo = QString::fromLatin1(c.name).contains(QLatin1String("FIFO"));
        for (const QString &path : {files.settingsPath(), files.secretsPath(), qtLock, elsewhere})
            QFile::remove(path);
        ASSERT_TRUE(files.writeSettingsByQt({{kAccount, QStringLiteral("880001")}, {kPassword, QStringLiteral("pw-older")}}));
        if (c.path != files.settingsPath()) {
            ASSERT_TRUE(c.make(c.path));
        } else {
            ASSERT_TRUE(QFile::rename(files.settingsPath(), elsewhere));
            if (isFifo)
                ASSERT_TRUE(c.make(c.path));
            else
                ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(c.path).constData()), 0);
        }
        QString account;
        QString password;
        bool saved = false;
        QStringList told;
        LogCapture log;
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        std::thread work([&] {
            UserSettingManager manager(files.settingsPath());
            QObject::connect(&manager, &UserSettingManager::notice, [&](const QString &text) { told << text; });
            account = manager.loginValue(kAccount, QStringLiteral("none")).toString();
            password = manager.loginValue(kPassword, QStringLiteral("none")).toString();
            saved = manager.setLoginValue(kAccount, QStringLiteral("880002"));
            done.set_value();
        });
        // A reader of the FIFO would wait there for a writer: let go each
        // time, and noted. Nothing is timed (the calls take milliseconds
        // alone, over a second under a sanitizer on a busy machine).
        bool fifoOpened = false;
        while (finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            fifoOpened = (isFifo && letGo(c.path)) || fifoOpened;
        work.join();
        EXPECT_FALSE(fifoOpened) << "the FIFO was opened and waited for a writer";
        EXPECT_EQ(account.toStdString(), c.account);
        EXPECT_EQ(password.toStdString(), c.password);
        EXPECT_EQ(saved, c.saved);
        if (!c.saved) {
            const QStringList refusals = log.messages().filter(QStringLiteral("未保存："));
            ASSERT_EQ(refusals.size(), 1);
            EXPECT_TRUE(refusals.first().contains(c.path)) << refusals.first().toStdString();
            EXPECT_TRUE(refusals.first().contains(QString::fromUtf8(c.why))) << refusals.first().toStdString();
        }
        if (c.path == files.settingsPath() && !c.saved) {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.first().contains(c.path)) << told.first().toStdString();
        }
    }
}
