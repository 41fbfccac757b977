#pragma once

#include "UpgradeInfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The two calls of the upgrade service: the current versions of a segment and
// the default-configuration package, which is unpacked over the application
// directory. Synchronous (the caller's thread keeps processing events while
// it waits); called on the GUI thread during start-up.
//
// The service lives at http://<host>:<port>/deduroradize/, host and port read
// from "Service/UpgradeHost" and "Service/UpgradePort" of DefaultConfig.ini.
class UpgradeCommUtil
{
public:
    static constexpr int defaultUpgradePort = 7500;
    static const char *const kDefaultUpgradeHost;
    static const char *const kServicePath;

    // The service's base address from the given DefaultConfig.ini.
    static QUrl upgradeServiceUrl(const QString &defaultConfigFile);
    // The same from DefaultConfig.ini in the application directory.
    static QUrl upgradeServiceUrl();

    static UpgradeInfo getUpgradeInfo(const QString &segment);
    static UpgradeInfo getUpgradeInfo(const QUrl &serviceUrl, const QString &segment);
    // Reads an answer of getupgradeinfo (status and body) for the segment.
    static UpgradeInfo parseUpgradeInfo(int httpStatus, const QByteArray &body, const QString &segment);

    // Downloads the configuration package and unpacks it into the application
    // directory (or targetDir). False when no package arrived, when it is not
    // a zip archive or when any entry could not be written.
    static bool updateDefaultConfig(const QString &segment);
    static bool updateDefaultConfig(const QUrl &serviceUrl, const QString &segment,
                                    const QString &targetDir);
    // Unpacks a zip archive over targetDir. Entries whose path is absolute or
    // holds ".." and symbolic links are skipped (logged); each file is
    // written to a temporary file and renamed over its target, which ends up
    // readable and writable by its owner only.
    static bool unpackConfigPackage(const QByteArray &package, const QString &targetDir);

    // How long one request may take; tests shorten it.
    static void setTimeoutMs(int timeoutMs);
    static int timeoutMs();
};
