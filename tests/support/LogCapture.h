#pragma once

#include <QString>
#include <QStringList>

// Collects the messages written to the file log while it exists, so a test can
// check what was logged and how often. One capture at a time; messages from
// every thread are collected.
class LogCapture
{
public:
    enum Level { Debug, Info, Warning, Error, Other };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Called by the test main before any test runs.
    static void installCallback();

    // Every message so far (text only, without the line format).
    QStringList messages() const;
    // How many messages contain the text.
    int count(const QString &text) const;
    // How many messages of that level contain the text.
    int countAt(const QString &text, Level level) const;
};
