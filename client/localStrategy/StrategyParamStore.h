#pragma once

#include <QString>

// The strategy parameters kept in config.ini (data directory), group
// "STRATEGY": the type accepted last ("DEFUALT_STRATEGY") and, in a subgroup
// per type, that type's last accepted parameter string ("PARM"). Missing
// values read as empty; so do all of them, logged, while anything but a
// regular file stands at the path (DataFolderFile), which is never written.
// GUI thread (the dialogs and the chooser).
class StrategyParamStore
{
public:
    static QString defaultStrategy();
    static QString param(const QString &type);
    // Saves the type's parameters and makes it the default; false (logged)
    // when the file could not be written.
    static bool save(const QString &type, const QString &param);
};
