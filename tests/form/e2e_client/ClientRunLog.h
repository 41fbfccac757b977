#pragma once

#include <QString>
#include <QStringList>

// The log file of a client run, as a trader would read it afterwards: what
// it holds at ERROR beyond the lines that are asked for there, and lines of
// a given level and origin. The lines asked for at ERROR (namedErrors) are
// the real failures the script provokes and the lines the trade engine
// writes at error level by design; any other ERROR line in a run is a fault
// of the client.
class ClientRunLog
{
public:
    struct NamedError
    {
        // A line at ERROR is named when its text contains this.
        QString text;
        // Why the line belongs at ERROR in a run.
        const char *why;
    };
    static const QList<NamedError> &namedErrors();

    // Reads every log file of the folder.
    explicit ClientRunLog(const QString &folder);

    // The ERROR lines no entry of namedErrors names, whole.
    QStringList unnamedErrors() const;
    // How many lines of the level (DEBUG, INFO, ...) from the source file
    // (base name) end with the text.
    int count(const QString &level, const QString &file, const QString &text) const;
    bool isEmpty() const;

private:
    struct Line
    {
        QString whole;
        QString level;
        QString file;
        QString text;
    };
    QList<Line> lines;
};
