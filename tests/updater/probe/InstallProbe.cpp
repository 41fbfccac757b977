// Runs one installation the way the Updater does and kills itself (SIGKILL:
// no destructor, no clean-up of any kind) at the given checkpoint, so that a
// test sees what the next start makes of every point at which an
// installation may die.
//
//   updater_install_probe <installation> <package.zip> <checkpoint>
//
// The installation's lock is taken first, as the Updater takes it, and its
// two checkpoints come first. The checkpoint counts from 1; 0 never kills.
// Without a kill it prints
// "checkpoints: <count>" and exits 0 when installed, 1 when refused and put
// back, 2 when put back only in part (the backup kept), 3 on bad arguments
// or a package it cannot unpack.
#include "PackageInstaller.h"

#include "platform/FileLock.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool numeric = false;
    const int killAt = arguments.value(3).toInt(&numeric);
    QFile packageFile(arguments.value(2));
    if (arguments.size() != 4 || !numeric || !packageFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: updater_install_probe <installation> <package.zip> <checkpoint>\n");
        return 3;
    }
    const QByteArray package = packageFile.readAll();

    int reached = 0;
    const auto checkpoint = [&reached, killAt] {
        if (++reached == killAt)
            std::raise(SIGKILL);
    };
    FileLock lock;
    lock.onCheckpoint = checkpoint;
    QString error;
    if (lock.tryLock(arguments.value(1) + QStringLiteral("/.update.lock"), &error) != FileLock::Result::Locked) {
        std::fprintf(stderr, "the lock: %s\n", qPrintable(error));
        return 3;
    }
    PackageInstaller installer(arguments.value(1));
    installer.onCheckpoint = checkpoint;
    if (!installer.createStaging() || !installer.createPackageFile()
        || !installer.appendToPackage(package.constData(), package.size()) || installer.readPackage() != PackageFile::Read::Done
        || !installer.keepPackage() || !installer.unpack(installer.package())) {
        std::fprintf(stderr, "%s\n", qPrintable(installer.errorText()));
        return 3;
    }
    const bool installed = installer.install();
    std::printf("checkpoints: %d\n", reached);
    std::fflush(stdout);
    installer.removeStaging();
    if (installed)
        return 0;
    return installer.keepsBackup() ? 2 : 1;
}
