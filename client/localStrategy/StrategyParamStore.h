#pragma once

#include <QString>

// The strategy parameters kept in config.ini (data directory), group
// "STRATEGY": the type accepted last ("DEFUALT_STRATEGY") and, in a subgroup
// per type, that type's last accepted parameter string ("PARM"). Missing
// values read as empty. GUI thread (the dialogs and the chooser).
//
// A file that does not read cleanly (damaged by hand, unreadable, or
// anything but a regular file at the path: DataFolderFile) is no empty
// one: *ok (when given) says so, and nothing is saved into it, as Qt would
// write back only the part it could read.
class StrategyParamStore
{
public:
    static QString defaultStrategy(bool *ok = nullptr);
    static QString param(const QString &type, bool *ok = nullptr);
    // Saves the type's parameters and makes it the default; false (logged,
    // the trader's words in *failure when given) when the file could not be
    // read cleanly or written.
    static bool save(const QString &type, const QString &param, QString *failure = nullptr);
    // What the trader is told of a file that does not read cleanly.
    static QString unreadText();
};
