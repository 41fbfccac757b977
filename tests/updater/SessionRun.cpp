/*
 * Runs a session until it reports its outcome through onFinished.
 */
#include "SessionRun.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace SessionRun {

UpdateSession::Result toEnd(UpdateSession &session)
{
    bool finished = false;
    UpdateSession::Result result = UpdateSession::Result::Installed;
    // Set before start(), so an outcome reported from within start() is caught too.
    session.onFinished = [&](UpdateSession::Result r) {
        finished = true;
        result = r;
    };
    session.start();
    EXPECT_TRUE(waitFor([&] { return finished; }, 30000));
    return result;
}

} // namespace SessionRun
