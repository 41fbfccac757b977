#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <vector>

class QMessageLogContext;

// Qt's message output goes into the file log, never to the terminal: the
// debug prints of this program's code at DEBUG, qInfo at INFO, warnings (Qt's
// own among them) at WARNING, critical messages at ERROR and fatal ones at
// FATAL (Qt ends the process after those, as it always does). A message of
// this program's code carries its own file and line, as every log line does
// (the build defines QT_MESSAGELOGCONTEXT); one of Qt's libraries, which
// carry none, shows its category in their place.
//
// main installs the handler before the application object, whose start may
// already warn; what comes before the file log is configured is held and
// written, in order, once configureLogging has run. Any thread may hand a
// message in.
class QtMessageLog
{
public:
    // Messages held before the file log exists at most; a start-up that
    // says more than this is not starting.
    static constexpr int maxHeld = 1000;

    // Makes the process-wide instance Qt's message handler.
    static void install();
    static QtMessageLog &instance();

    // Writes the message to the logger "default", or holds it while the file
    // log is not configured yet.
    void take(QtMsgType type, const QMessageLogContext &context, const QString &message);
    // The file log is configured: the held messages are written, then every
    // later one at once.
    void startWriting();

private:
    struct Held
    {
        QtMsgType type;
        QByteArray file;
        int line;
        QByteArray function;
        QString message;
    };

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static void write(QtMsgType type, const char *file, int line, const char *function, const QString &message);
    // A fatal message ends the process before the log is configured: it and
    // what was held go where anything could still be read.
    void writeHeldToStandardError(const QString &fatal);

    std::mutex lock;
    std::atomic<bool> writing{false};
    std::vector<Held> held;
    int dropped = 0;
};
