#pragma once

#include "upgrade/UpgradeInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// The two calls of the upgrade service: the current versions of a segment and
// the default-configuration package, which is unpacked over the application
// directory. Synchronous: the calling thread waits, running none of its
// events (HttpClient); the upgrade gate calls them from a pool task.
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

    // Caps on what the service may send, enforced while it arrives: the
    // upgrade information is a short JSON object, the configuration package
    // a few small text files, the signature 88 characters of base64.
    static constexpr qint64 kMaxUpgradeInfoBytes = 64 * 1024;
    static constexpr qint64 kMaxPackageBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 1024;
    // Bound on the unpacked package, claimed and actual.
    static constexpr qint64 kMaxPackageContentSize = 16 * 1024 * 1024;

    // The only files a configuration package may carry, at the top of the
    // application directory: the defaults the client reads at start-up.
    static const QStringList &configFileNames();

    // Downloads the configuration package and its detached signature
    // (download/settingsig/<segment>, base64 of an Ed25519 signature over
    // the package's bytes) and, when the signature holds under the public
    // key (SPKI PEM; the built-in one without the argument), unpacks it into
    // the application directory (or targetDir). False when either download
    // failed, the signature is missing or wrong, or the package is refused;
    // a signature without the form of one (base64 of 64 bytes) is refused
    // before the package is fetched.
    static bool updateDefaultConfig(const QString &segment);
    static bool updateDefaultConfig(const QUrl &serviceUrl, const QString &segment,
                                    const QString &targetDir, const QByteArray &publicKeyPem);
    // Unpacks a configuration package whose signature has been checked.
    // The whole package is refused, and nothing written, when it is no zip
    // archive, claims or inflates to more than kMaxPackageContentSize, holds
    // a damaged entry, or holds any entry other than the files of
    // configFileNames() (folders, other names, paths, symbolic links). Each
    // file is written to a temporary file and renamed over its target through
    // the folder, never through a link, and ends up readable and writable by
    // its owner only; a target that is a link, a folder or a file with a
    // second name is left as it is (the others are still written, and the
    // result is false).
    static bool unpackConfigPackage(const QByteArray &package, const QString &targetDir);

    // How long one request may take; tests shorten it.
    static void setTimeoutMs(int timeoutMs);
    static int timeoutMs();
};
