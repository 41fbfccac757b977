/*
 * Routes Qt's messages to the log and holds them in memory until the log is ready. The installed
 * handler passes each message to the single instance, which queues it under the mutex or, once the
 * writing flag is set, writes it without locking. startWriting empties the queue and then sets the
 * flag, which never goes back.
 */
#include "util/QtMessageLog.h"

#include <QMessageLogContext>

#include <easylogging++.h>

#include <cstdio>
#include <cstring>

namespace {
const char *const kLoggerId = "default";

el::Level levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return el::Level::Debug;
    case QtInfoMsg:
        return el::Level::Info;
    case QtWarningMsg:
        return el::Level::Warning;
    case QtCriticalMsg:
        return el::Level::Error;
    case QtFatalMsg:
        return el::Level::Fatal;
    }
    return el::Level::Warning;
}

// Where a message comes from, in the place of the line's file name: its own
// file, or, for Qt's libraries, which are built without one, its category.
QByteArray originOf(const QMessageLogContext &context)
{
    if (context.file && *context.file)
        return QByteArray(context.file);
    // The category "default" says nothing about the origin, so it is passed over like a missing
    // one.
    if (context.category && *context.category && std::strcmp(context.category, "default") != 0)
        return QByteArray(context.category);
    return QByteArrayLiteral("qt");
}
} // namespace

void QtMessageLog::install()
{
    qInstallMessageHandler(&QtMessageLog::handle);
}

QtMessageLog &QtMessageLog::instance()
{
    // Never destroyed: Qt may still warn while the singletons end after main
    // returns, when a static of this file could already be gone.
    static QtMessageLog *const log = new QtMessageLog;
    return *log;
}

void QtMessageLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    instance().take(type, context, message);
}

void QtMessageLog::take(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray origin = originOf(context);
    const char *function = context.function ? context.function : "";
    if (!writing.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(lock);
        // Checked again under the lock, since startWriting may have finished while this thread
        // waited for it. Without the second check the message would join a queue that has already
        // been emptied and would never be written.
        if (!writing.load(std::memory_order_relaxed)) {
            if (type == QtFatalMsg) {
                writeHeldToStandardError(message);
                return;
            }
            // With 1,003 early messages the first 1,000 are kept and the last 3 are only counted.
            if (int(held.size()) < maxHeld)
                held.push_back(Held{type, origin, context.line, QByteArray(function), message});
            else
                ++dropped;
            return;
        }
    }
    write(type, origin.constData(), context.line, function, message);
}

void QtMessageLog::startWriting()
{
    std::lock_guard<std::mutex> guard(lock);
    for (const Held &message : held)
        write(message.type, message.file.constData(), message.line, message.function.constData(), message.message);
    if (dropped > 0)
        LOG(WARNING) << QStringLiteral("日志配置完成前的Qt消息过多，未记录%1条").arg(dropped);
    held.clear();
    held.shrink_to_fit();
    dropped = 0;
    // Set last, while the lock is still held, so no later message can be written ahead of the held
    // ones.
    writing.store(true, std::memory_order_release);
}

void QtMessageLog::write(QtMsgType type, const char *file, int line, const char *function, const QString &message)
{
    // The writer is built directly because the LOG macro would record this place instead of the
    // message's own file and line. A negative line becomes 0, as the line type is unsigned.
    el::base::Writer(levelOf(type), file, el::base::type::LineNumber(line < 0 ? 0 : line), function)
            .construct(1, kLoggerId)
        << message;
}

void QtMessageLog::writeHeldToStandardError(const QString &fatal)
{
    // Runs with the lock already held by take, so it must not lock again.
    for (const Held &message : held)
        std::fprintf(stderr, "%s\n", message.message.toLocal8Bit().constData());
    std::fprintf(stderr, "%s\n", fatal.toLocal8Bit().constData());
    std::fflush(stderr);
}
