#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// This test program run again as a child for the current test only, the
// environment variable set to the value: the test's own code reads it and
// does the child's part (another process at a file, or one killed at a
// chosen step).
class ChildRun
{
public:
    // The program run through the command given before it (such as
    // "unshare -m"), when one is.
    static std::unique_ptr<QProcess> start(const char *variable, const QString &value,
                                           const QStringList &through = QStringList());
};
