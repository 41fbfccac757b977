// The journal an interrupted installation left, as the Updater's start reads
// it and finishes or puts back what it names, in an installation whose
// staging folder holds a staged file and a backup.
#include "FuzzInput.h"
#include "FuzzInstallation.h"

#include "PackageInstaller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static FuzzInstallation installation;
    installation.renew();
    const QString staging = PackageInstaller::stagingPrefix() + QStringLiteral("fuzz00");
    installation.put(QStringLiteral("VorbekClient"), "new client");
    installation.put(QStringLiteral("lib/a.so"), "new library");
    installation.put(staging + QStringLiteral("/temp/Updater"), "new updater");
    installation.put(staging + QStringLiteral("/backup/VorbekClient"), "old client");
    installation.put(staging + QStringLiteral("/journal"), FuzzInput::bytes(data, size));
    PackageInstaller::recoverInterrupted(installation.path());
    installation.checkOutside();
    return 0;
}
