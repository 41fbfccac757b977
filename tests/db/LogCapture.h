/*
 * Lets a test read back what was logged. The logging library creates and owns the one callback
 * object, handle() appends each message dispatched to it, and the readers work on a copy taken
 * under the same mutex.
 */
#pragma once

#include <easylogging++.h>

#include <QString>
#include <QStringList>

#include <mutex>

// Collects every line written to the logger while installed, from any thread.
class LogCapture : public el::LogDispatchCallback
{
public:
    static LogCapture *install()
    {
        el::Helpers::installLogDispatchCallback<LogCapture>("LogCapture");
        LogCapture *capture = el::Helpers::logDispatchCallback<LogCapture>("LogCapture");
        // An object still installed under this id is kept, so its earlier lines are dropped here.
        capture->clear();
        return capture;
    }

    static void uninstall() { el::Helpers::uninstallLogDispatchCallback<LogCapture>("LogCapture"); }

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    bool contains(const QString &text) const
    {
        // lines() locks for itself; holding m_mutex here too would deadlock, as std::mutex is not
        // recursive.
        for (const QString &line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

protected:
    void handle(const el::LogDispatchData *data) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << QString::fromStdString(data->logMessage()->message());
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};
