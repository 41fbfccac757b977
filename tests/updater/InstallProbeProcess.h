#pragma once

#include <QString>

// Runs updater_install_probe (beside the test program): one installation of
// the package file into the folder, killed at the given checkpoint (0:
// never).
namespace InstallProbeProcess {

struct Outcome
{
    // Ended by SIGKILL at the checkpoint.
    bool killed = false;
    // The probe's exit code when it was not killed.
    int exitCode = -1;
    // How many checkpoints an installation that was not killed passed.
    int checkpoints = 0;
    // Standard error, for a failing assertion's message.
    QString errors;
};

Outcome run(const QString &installDir, const QString &packageFile, int checkpoint);

} // namespace InstallProbeProcess
