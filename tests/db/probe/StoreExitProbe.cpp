// A test program that ends at once while the store thread still has what
// its case posted to run, with the shared test main. The work meets a
// static that the process destroys as it ends (the exit order's list, which
// the log's first use writes). The static made last, and so destroyed first,
// tells whether the store thread had stopped by then, having run the work.
#include "db/LocalStore.h"
#include "util/LogManager.h"

#include "support/ThreadHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> workRan{false};

struct StoppedBeforeStatics
{
    ~StoppedBeforeStatics()
    {
        // A stopped store takes no more work.
        const bool stopped = !LocalStore::instance()->post(QString(), [] {});
        std::printf("store thread at the first static's end: %s, its work %s\n",
                    stopped ? "stopped" : "still running", workRan.load() ? "ran" : "not run");
        std::fflush(stdout);
        if (!stopped || !workRan.load())
            std::_Exit(3);
    }
};

} // namespace

TEST(StoreExitProbe, EndsWhileTheStoreThreadStillHasWork)
{
    LocalStore *store = LocalStore::instance();
    ThreadHold hold(store->context());
    ASSERT_TRUE(store->post(QStringLiteral("自选合约"), [] {
        LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("程序结束时仍在读写的本地数据库工作"));
        workRan = true;
    }));
    static StoppedBeforeStatics check;
    // The hold lets go as the case ends: the work runs as the program ends.
}
