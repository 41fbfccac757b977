/*
 * Records Qt messages above debug and info level while still passing every message to the handler
 * installed before. The list and that handler are shared by the whole process, so captures must
 * not overlap.
 */
#include "support/QtMessageCapture.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex captureMutex;
QStringList captured;
std::atomic<QtMessageHandler> previous{nullptr};

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        std::lock_guard<std::mutex> lock(captureMutex);
        captured.append(message);
    }
    // Called after the lock is released, so a handler that logs cannot deadlock here.
    if (const QtMessageHandler next = previous.load())
        next(type, context, message);
}

} // namespace

QtMessageCapture::QtMessageCapture()
{
    {
        std::lock_guard<std::mutex> lock(captureMutex);
        captured.clear();
    }
    previous = qInstallMessageHandler(capture);
}

QtMessageCapture::~QtMessageCapture()
{
    qInstallMessageHandler(previous.exchange(nullptr));
}

QStringList QtMessageCapture::warnings() const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    return captured;
}

QStringList QtMessageCapture::warningsWith(const QString &text) const
{
    return warnings().filter(text);
}
