#include "support/LogCapture.h"

#include <easylogging++.h>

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

// Whether a capture exists; under captureMutex.
bool &capturing()
{
    static bool active = false;
    return active;
}

class CaptureCallback : public el::LogDispatchCallback
{
protected:
    void handle(const el::LogDispatchData *data) override
    {
        std::lock_guard<std::mutex> lock(captureMutex());
        if (capturing())
            capturedMessages().append(QString::fromStdString(data->logMessage()->message()));
    }
};
} // namespace

void LogCapture::install()
{
    // The logging library changes its callback table without a lock against
    // threads that log, so the callback stays installed for good.
    static std::once_flag installed;
    std::call_once(installed, [] { el::Helpers::installLogDispatchCallback<CaptureCallback>(kCallbackId); });
}

LogCapture::LogCapture()
{
    install();
    std::lock_guard<std::mutex> lock(captureMutex());
    capturedMessages().clear();
    capturing() = true;
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(captureMutex());
    capturing() = false;
    capturedMessages().clear();
}

QStringList LogCapture::messages() const
{
    std::lock_guard<std::mutex> lock(captureMutex());
    return capturedMessages();
}

int LogCapture::count(const QString &text) const
{
    int found = 0;
    for (const QString &message : messages()) {
        if (message.contains(text))
            ++found;
    }
    return found;
}
