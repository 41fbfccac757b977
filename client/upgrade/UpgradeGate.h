#pragma once

#include "upgrade/UpgradeInfo.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>

// The upgrade gate of start-up: asks the upgrade service about the segment,
// refreshes the default configuration when the local BrokerConfig.ini is
// older, and offers a newer program version. main runs it after reading the
// segment and the broker-configuration version, and returns 0 for every
// outcome but Continue.
//
// Everything that reaches outside (service address, application directory,
// running version, updater program, the dialog, message boxes, the wait
// after starting the updater) is a member with a production default, so that
// tests can replace it. GUI thread only; the exchanges with the upgrade
// service and the refresh of the configuration run on a pool task, whose
// outcome the GUI thread takes as an event of its own event loop (main runs
// the gate before the program's loop starts), never waiting inside another
// event's handler.
class UpgradeGate
{
public:
    enum class Outcome {
        // No usable answer, nothing newer, or a declined optional upgrade.
        Continue,
        // The updater runs; the client ends.
        UpgradeStarted,
        // A forced upgrade was declined; the client ends.
        ForcedUpgradeDeclined,
        // A forced upgrade whose updater could not be started; the client ends.
        UpdaterStartFailed,
    };

    // Production defaults: the application directory, the service of its
    // DefaultConfig.ini, the built-in package signing key, the running program's file version, "Updater"
    // beside the program, UpdateInfoDialog, parentless message boxes and a
    // 500 ms wait with events.
    UpgradeGate();

    Outcome run(const QString &segment, int brokerConfigVersion);

    // First line of BrokerConfig.ini as a decimal integer; 0 when the file is
    // missing or unreadable or the line is no number.
    static int readBrokerConfigVersion(const QString &path);
    // Only an answer with status 200 and code 0 is used.
    static bool isUsable(const UpgradeInfo &info);
    // Refresh when the local version is below 1 or older than the server's.
    static bool needsConfigRefresh(int localVersion, const QString &settingVersion);
    // Both versions must have exactly four parts; they compare part by part
    // as numbers (a part that is no number counts as 0).
    static bool isNewerVersion(const QString &serverVersion, const QString &runningVersion);
    static bool isForced(const UpgradeInfo &info);

    // Where the refreshed configuration files go (DataDirectory::path()).
    QString dataDir;
    QUrl serviceUrl;
    // SPKI PEM key the configuration package must be signed with.
    QByteArray packagePublicKey;
    QString runningVersion;
    QString updaterProgram;
    // Returns true when the user chose to install now.
    std::function<bool(const QString &currentVersion, const QString &latestVersion,
                       const QString &memo)> askUpgrade;
    std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)> showMessage;
    std::function<void(int ms)> waitWithEvents;

private:
    UpgradeInfo askService(const QString &segment, int brokerConfigVersion) const;
    static UpgradeInfo checkAndRefresh(const QUrl &serviceUrl, const QString &segment, int brokerConfigVersion,
                                       const QString &dataDir, const QByteArray &publicKey);
    Outcome offerUpgrade(const QString &segment, const UpgradeInfo &info);
};
