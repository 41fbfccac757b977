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

class CaptureCallback : public el::LogDispatchCallback
{
protected:
    void handle(const el::LogDispatchData *data) override
    {
        std::lock_guard<std::mutex> lock(captureMutex());
        capturedMessages().append(QString::fromStdString(data->logMessage()->message()));
    }
};
} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard<std::mutex> lock(captureMutex());
        capturedMessages().clear();
    }
    el::Helpers::installLogDispatchCallback<CaptureCallback>(kCallbackId);
}

LogCapture::~LogCapture()
{
    el::Helpers::uninstallLogDispatchCallback<CaptureCallback>(kCallbackId);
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
