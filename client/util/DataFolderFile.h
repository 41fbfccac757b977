#pragma once

#include <QString>

// A file of the client's data folder that Qt's own calls open (QSettings,
// the log's stream), which follow a link and wait on a FIFO: they may open
// it only while nothing, or a regular file with one name, stands at its
// path, as looked at without following a link (DurableFiles, the opening
// of the client's private files). Anything else there (a link, to a file
// or to nothing, a folder, a FIFO, a second name of another file) is a
// file that cannot be read, not a missing one: it is neither read nor
// written, so nothing goes through it and no start waits on it. Any
// thread.
class DataFolderFile
{
public:
    // Whether Qt's calls may open the file; false with the reason.
    static bool openable(const QString &path, QString *why);
    // The path for Qt's calls to open: the file's own, or, while it may not
    // be opened, one of the same name in a folder of the run's own, which
    // holds nothing at first and goes with the run (said in the log once
    // per path). A reader there finds the defaults; what a writer writes
    // there is not kept.
    static QString pathToOpen(const QString &path);
};
