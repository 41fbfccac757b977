#include "manager/UserSettingManager.h"

#include "platform/FileLock.h"
#include "support/EventLoopWatchdog.h"
#include "support/UserSettingFiles.h"
#include "support/WaitFor.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);

} // namespace

// A save a window asks for while another process holds the settings' write
// lock runs on the settings' own thread: the window's event loop never
// stands still for 200 ms. Its answer comes on the window's thread when the
// save ends, refused after its wait, and the next save, asked for behind it,
// is stored once the lock is let go; a window gone by then gets no answer.
TEST(UserSettingSavesTest, ASaveWaitingForALockNeverHoldsTheWindow)
{
    UserSettingFiles files;
    ASSERT_TRUE(files.isValid());
    UserSettingManager manager;
    manager.lockWaitMs = 1000;
    auto held = std::make_unique<FileLock>();
    QString error;
    ASSERT_EQ(held->tryLock(manager.lockFileName(), &error), FileLock::Result::Locked) << error.toStdString();

    EventLoopWatchdog watchdog;
    QObject window;
    std::optional<bool> first;
    std::optional<bool> second;
    bool answeredElsewhere = false;
    bool goneAnswered = false;
    const auto onThisThread = [&] { answeredElsewhere = answeredElsewhere || QThread::currentThread() != window.thread(); };
    manager.setLoginValuesLater({{kAccount, QStringLiteral("880002")}}, {}, &window, [&](bool stored) {
        onThisThread();
        first = stored;
        held.reset();
        manager.setLoginValuesLater({{kAccount, QStringLiteral("880003")}}, {}, &window, [&](bool stored) {
            onThisThread();
            second = stored;
        });
    });
    {
        QObject gone;
        manager.setLoginValuesLater({{QStringLiteral("login_appid"), QStringLiteral("app")}}, {}, &gone,
                                    [&](bool) { goneAnswered = true; });
    }
    ASSERT_TRUE(waitFor([&] { return second.has_value(); }));
    EXPECT_EQ(first, false);
    EXPECT_EQ(second, true);
    EXPECT_FALSE(answeredElsewhere);
    EXPECT_FALSE(goneAnswered);
    EXPECT_LT(watchdog.longestStallMs(), 200);
    EXPECT_EQ(manager.loginValue(kAccount).toString(), QStringLiteral("880003"));
}
