#include "support/LogCapture.h"

#include <QMutex>
#include <QMutexLocker>

#include <easylogging++.h>

namespace {
const char *const kCallbackId = "LogCapture";

QMutex &captureMutex()
{
    static QMutex mutex;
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
        QMutexLocker lock(&captureMutex());
        capturedMessages().append(QString::fromStdString(data->logMessage()->message()));
    }
};
} // namespace

LogCapture::LogCapture()
{
    {
        QMutexLocker lock(&captureMutex());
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
    QMutexLocker lock(&captureMutex());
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
