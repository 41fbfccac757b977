#pragma once

#include <QString>

// The one folder of the client's data: DefaultConfig.ini, BrokerConfig.ini,
// Settings.ini, config.ini, client.sqlite and logs/. Every reader and writer
// of these takes its path from here, so a start from another working
// directory finds the same database and settings.
//
// The folder is the application directory when it is writable (the usual
// installation, and build/bin), otherwise the user's data folder
// (QStandardPaths::AppDataLocation). In the latter case the shipped defaults
// (DefaultConfig.ini, BrokerConfig.ini) are copied there once, writable, when
// they are missing; a later upgrade or configuration refresh writes the copies.
//
// Any thread; resolved once, on the first call, after the application object
// exists.
class DataDirectory
{
public:
    // The folder, without a trailing "/".
    static QString path();
    // path() + "/" + name.
    static QString filePath(const QString &name);
    // Pins the folder instead of resolving it (tests; an empty path forgets the
    // pin and resolves again on the next call).
    static void setPath(const QString &path);

    // The rule itself: applicationDir when a file can be created in it,
    // otherwise userDataDir (created, with the shipped defaults copied in);
    // applicationDir again when userDataDir cannot be made.
    static QString resolve(const QString &applicationDir, const QString &userDataDir);
};
