/*
 * Starts the probe as a child process and turns its exit status and two output streams into an
 * Outcome.
 */
#include "InstallProbeProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

namespace InstallProbeProcess {

Outcome run(const QString &installDir, const QString &packageFile, int checkpoint)
{
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/updater_install_probe"),
                {installDir, packageFile, QString::number(checkpoint)});
    Outcome outcome;
    // A probe still running after a minute is killed here; the early return leaves killed false,
    // so this kill does not pass for one at the checkpoint.
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        outcome.errors = QStringLiteral("the probe did not end: ") + probe.errorString();
        return outcome;
    }
    outcome.errors = QString::fromLocal8Bit(probe.readAllStandardError());
    // On Unix, QProcess gives the signal's number as the exit code of a crash, so a segmentation
    // fault does not count.
    outcome.killed = probe.exitStatus() == QProcess::CrashExit && probe.exitCode() == SIGKILL;
    outcome.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    const QRegularExpressionMatch count
            = QRegularExpression(QStringLiteral("checkpoints: (\\d+)")).match(QString::fromLatin1(probe.readAllStandardOutput()));
    outcome.checkpoints = count.hasMatch() ? count.captured(1).toInt() : 0;
    return outcome;
}

} // namespace InstallProbeProcess
