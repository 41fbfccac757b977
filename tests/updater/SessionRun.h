#pragma once

#include "UpdateSession.h"

// Runs an update session in the test's event loop.
namespace SessionRun {

// Starts the session and waits for its outcome.
UpdateSession::Result toEnd(UpdateSession &session);

} // namespace SessionRun
