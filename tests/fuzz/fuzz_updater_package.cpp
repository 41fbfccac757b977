// A program package as the Updater takes it once its signature held: staged,
// unpacked (every entry checked before anything is written) and installed
// into an installation of two programs.
#include "FuzzInput.h"
#include "FuzzInstallation.h"

#include "PackageInstaller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static FuzzInstallation installation;
    installation.renew();
    installation.put(QStringLiteral("VorbekClient"), "old client");
    installation.put(QStringLiteral("lib/old.so"), "old library");
    {
        PackageInstaller installer(installation.path());
        if (installer.createStaging() && installer.unpack(FuzzInput::bytes(data, size)))
            installer.install();
        installer.removeStaging();
    }
    installation.checkOutside();
    return 0;
}
