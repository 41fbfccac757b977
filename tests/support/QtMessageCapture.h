#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt messages (qWarning and the like, Qt's own included) of every
// thread while it exists, and hands each on to the handler that was there
// before. One capture at a time.
class QtMessageCapture
{
public:
    QtMessageCapture();
    ~QtMessageCapture();
    QtMessageCapture(const QtMessageCapture &) = delete;
    QtMessageCapture &operator=(const QtMessageCapture &) = delete;

    // The warnings, criticals and fatals so far.
    QStringList warnings() const;
    // Those containing the text.
    QStringList warningsWith(const QString &text) const;
};
