/*
 * Gathers easylogging++ messages into process-wide lists guarded by one mutex. A callback
 * installed once stores each message's text and level while the capturing flag is up; constructing
 * a LogCapture empties the lists and raises the flag, destroying it lowers the flag. The store is
 * shared, so two captures at once would clear and stop each other.
 */
#include "support/LogCapture.h"

#include <easylogging++.h>

#include <atomic>
#include <mutex>

namespace {
const char *const kCallbackId = "LogCapture";

std::mutex &captureMutex()
{
    static std::mutex mutex;
    return mutex;
}

QStringList &capturedMessages()
{
    static QStringList messages;
    return messages;
}

// The level of each captured message, by position.
QList<LogCapture::Level> &capturedLevels()
{
    static QList<LogCapture::Level> levels;
    return levels;
}

LogCapture::Level levelOf(el::Level level)
{
    switch (level) {
    case el::Level::Debug:
        return LogCapture::Debug;
    case el::Level::Info:
        return LogCapture::Info;
    case el::Level::Warning:
        return LogCapture::Warning;
    case el::Level::Error:
        return LogCapture::Error;
    default:
        return LogCapture::Other;
    }
}

std::atomic<bool> capturing{false};

class CaptureCallback : public el::LogDispatchCallback
{
protected:
    void handle(const el::LogDispatchData *data) override
    {
        if (!capturing.load())
            return;
        std::lock_guard<std::mutex> lock(captureMutex());
        // Both lists grow under the same lock, so one index gives the text and the level of the
        // same message; countAt() relies on that.
        capturedMessages().append(QString::fromStdString(data->logMessage()->message()));
        capturedLevels().append(levelOf(data->logMessage()->level()));
    }
};
} // namespace

// The logger walks its callbacks unlocked while it dispatches, so the callback
// is installed once, before the tests start threads, and never removed;
// a capture only switches it on and off.
void LogCapture::installCallback()
{
    static std::once_flag once;
    std::call_once(once, [] { el::Helpers::installLogDispatchCallback<CaptureCallback>(kCallbackId); });
}

LogCapture::LogCapture()
{
    installCallback();
    {
        std::lock_guard<std::mutex> lock(captureMutex());
        capturedMessages().clear();
        capturedLevels().clear();
    }
    capturing.store(true);
}

LogCapture::~LogCapture()
{
    capturing.store(false);
}

QStringList LogCapture::messages() const
{
    std::lock_guard<std::mutex> lock(captureMutex());
    return capturedMessages();
}

int LogCapture::count(const QString &text) const
{
    int found = 0;
    // Walks a copy, so logging threads are not held up. A message holding the text twice counts
    // once.
    for (const QString &message : messages()) {
        if (message.contains(text))
            ++found;
    }
    return found;
}

int LogCapture::countAt(const QString &text, Level level) const
{
    // Reads the lists directly: calling messages() under this lock would take the same mutex twice
    // and deadlock.
    std::lock_guard<std::mutex> lock(captureMutex());
    int found = 0;
    for (int i = 0; i < capturedMessages().size(); ++i) {
        if (capturedLevels().at(i) == level && capturedMessages().at(i).contains(text))
            ++found;
    }
    return found;
}
