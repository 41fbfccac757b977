/*
 * Runs update sessions against a simulated upgrade service and compares the outcome, stage texts,
 * warnings, log and installed files with what each scenario should leave. The fixture writes an
 * old installation, run() builds a new session over it, and the session's callbacks append to
 * lists that stay in the fixture until a test clears them. Tests bend a run by changing files
 * beforehand, by a checkpoint hook during installation, or by a hook that makes chosen file calls
 * fail. The tests outside the fixture use local HTTP servers, the progress window alone, or
 * PackageInstaller directly with archives built in memory.
 */
#include "InstallProbeProcess.h"
#include "InstallationFiles.h"
#include "PackageInstaller.h"
#include "SessionRun.h"
#include "UpdateSession.h"
#include "Updater.h"

#include "platform/FileLock.h"
#include "support/LocalHttpServer.h"
#include "support/SimulatorProcess.h"
#include "support/TestSigningKey.h"
#include "support/TestZipArchive.h"
#include "support/WaitFor.h"
#include "util/PackageSignatureVerifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace InstallationFiles;

namespace {

using Result = UpdateSession::Result;
using SessionRun::toEnd;

} // namespace

// A session against the simulator's upgrade service, installing into a
// temporary folder that holds an older installation.
class UpdateSessionTest : public ::testing::Test
{
protected:
    // A fatal failure or a skip in SetUp keeps the test body from running, so the bodies may rely
    // on a started simulator, a signing key and a filled "before".
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("install")));
        installDir = root.filePath(QStringLiteral("install"));
        ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
        if (!sim.signsPackages(QStringLiteral("vorbek")))
            GTEST_SKIP() << "the simulator has no signing key (scripts/setup makes one)";
        writeOldInstallation();
    }

    // The older installation, alone in its folder.
    void writeOldInstallation()
    {
        // Starts from an empty folder because a test may call this again between cases, when a
        // staging folder, a journal or new files of the last case would otherwise still be there.
        ASSERT_TRUE(QDir(installDir).removeRecursively() && QDir().mkpath(installDir));
        ASSERT_TRUE(writeFile(path("VorbekClient"), "old client", kOwnerRwx));
        ASSERT_TRUE(writeFile(path("version.txt"), "1.0.0.1\n"));
        ASSERT_TRUE(writeFile(path("resources/readme.txt"), "old readme"));
        // No package replaces this file, so its content and permissions show whether an update
        // touches more than it brings.
        ASSERT_TRUE(writeFile(path("keep.txt"), "not in the package"));
        // Has to come last: tests compare against this state to prove that a refused or undone
        // update changed nothing.
        before = snapshot();
    }

    QString path(const QString &relative) const { return installDir + QLatin1Char('/') + relative; }

    // Staging folders do show up in this map, which is why installedFiles() filters them out. A
    // comparison with "before" after a run can hold only because the log and the lock file the run
    // leaves are not counted.
    QMap<QString, QString> snapshot() const { return InstallationFiles::snapshot(installDir); }

    // The session lives only inside this call, so its lock is gone before a test calls run()
    // again. The lists it fills are not cleared here: a test that looks at the last stage or
    // counts warnings over several runs has to clear them itself or count them all.
    Result run(const QString &scenario, const QString &segment = QStringLiteral("vorbek"))
    {
        SCOPED_TRACE(scenario.toStdString());
        // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and this
        // method returns a Result. A failure is recorded and the run goes on.
        EXPECT_TRUE(sim.setScenario(scenario));
        UpdateSession session(sim.upgradeServiceUrl(), segment, installDir,
                              PackageSignatureVerifier::builtInPublicKey());
        session.pauseMs = 0;
        // The hooks are taken from the fixture at each run, so they must be set before run() and
        // set back to nullptr before a run that should go undisturbed.
        session.onInstallCheckpoint = installCheckpoint;
        session.fileFaultsForTests = fileFaults;
        session.onStage = [this](const QString &text) { stages.append(text); };
        session.onProgress = [this](qint64 received, qint64 total) { progress.append({received, total}); };
        session.onWarning = [this](const QString &, const QString &text) { warnings.append(text); };
        return toEnd(session);
    }

    // The names are relative to the installation, so callers pass them through path() before
    // opening anything in them.
    QStringList stagingFolders() const { return InstallationFiles::stagingFolders(installDir); }

    int packageRequests() const
    {
        // The slash after "program" keeps the signature requests out, since "download/programsig/"
        // does not contain "download/program/". The count covers the simulator's requests so far,
        // so a test with several runs compares the difference.
        return sim.requestPaths(QStringLiteral("upgrade")).filter(QStringLiteral("download/program/")).size();
    }

    int logLinesStartingWith(const QString &prefix) const
    {
        int count = 0;
        // The prefix must stand at the very start of a line; text further along does not count.
        for (const QByteArray &line : readFile(path("update.txt")).split('\n'))
            count += QString::fromUtf8(line).startsWith(prefix) ? 1 : 0;
        return count;
    }

    QString lastLogLine() const
    {
        // trimmed() drops the final line break, without which the last element would be empty. An
        // empty log still splits into one empty element, so last() has something to return.
        return QString::fromUtf8(readFile(path("update.txt")).trimmed().split('\n').last());
    }

    // The installation is a subfolder of this one, which leaves room beside it for package files
    // and for catching an entry that climbs out with "../".
    QTemporaryDir root;
    QString installDir;
    SimulatorProcess sim;
    QMap<QString, QString> before;
    QStringList stages;
    QStringList warnings;
    QList<QPair<qint64, qint64>> progress;
    // Called by the session while it installs, possibly many times in one run, so a hook that
    // changes files must recognise that it has already acted.
    std::function<void()> installCheckpoint;
    // Gets the name of a file call, such as "rename" or "fsync", and the file relative to the
    // installation. Returning 0 lets the call proceed; any errno value makes it fail with that
    // error.
    std::function<int(const char *, const QString &)> fileFaults;

    // The installation's files without the staging folders.
    QMap<QString, QString> installedFiles() const
    {
        QMap<QString, QString> files = snapshot();
        // erase() returns the entry after the removed one, so the step is taken in the body; an
        // increment in the loop's head would skip an entry after each removal. The prefix ends in
        // a hyphen and so does not match ".update.lock".
        for (auto it = files.begin(); it != files.end();)
            it = it.key().startsWith(QLatin1String(".update-")) ? files.erase(it) : std::next(it);
        return files;
    }
};

// ASSERT stops the test when the run did not install, since the checks below would then only
// repeat that one failure.
TEST_F(UpdateSessionTest, SignedPackageReplacesTheClientsFiles)
{
    ASSERT_EQ(run(QStringLiteral("forced-upgrade")), Result::Installed);

    // Compares the whole list, so an extra, absent or reordered stage fails as well as a changed
    // text.
    EXPECT_EQ(stages, (QStringList{"正在下载更新包", "正在写入临时文件", "正在解压缩", "正在清理临时文件",
                                   "清理完毕", "请重新启动"}));
    EXPECT_EQ(readFile(path("VorbekClient")), "#!/bin/sh\necho 'VorbekClient 99.0.0.0 (simulated)'\n");
    EXPECT_EQ(readFile(path("version.txt")), "99.0.0.0\n");
    EXPECT_EQ(QString::fromUtf8(readFile(path("resources/readme.txt"))), QStringLiteral("程序包 99.0.0.0\n"));
    EXPECT_EQ(readFile(path("keep.txt")), "not in the package");

    struct Case { const char *name; QFile::Permissions permissions; };
    // Qt reports the owner's bits and the current user's bits separately, and the test owns these
    // files, so both sets are expected. The values come to 0644 for plain files and 0755 for the
    // client, while keep.txt must keep the narrower permissions it was written with.
    const QFile::Permissions file = kOwnerRw | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions exe = file | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    for (const Case &c : {Case{"VorbekClient", exe}, Case{"version.txt", file},
                          Case{"resources/readme.txt", file}, Case{"keep.txt", kOwnerRw}}) {
        EXPECT_EQ(QFileInfo(path(QString::fromLatin1(c.name))).permissions(), c.permissions) << c.name;
    }
    EXPECT_TRUE(stagingFolders().isEmpty());
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("tempDirString:")), 1);
    ASSERT_FALSE(progress.isEmpty());
    // The final report must have received equal to total, or the window would stop short of 100
    // percent.
    EXPECT_EQ(progress.last().first, progress.last().second);
}

TEST_F(UpdateSessionTest, RedirectsAreFollowedOnTheSameHost)
{
    ASSERT_EQ(run(QStringLiteral("program-redirect")), Result::Installed);
    EXPECT_EQ(readFile(path("VorbekClient")).contains("(simulated)"), true);
    // One request for the package and three for the redirects followed; each of the redirected
    // paths also contains "download/program/", so all four are counted.
    EXPECT_EQ(packageRequests(), 1 + 3);
}

TEST_F(UpdateSessionTest, RefusedDownloadsLeaveTheInstallationUntouched)
{
    // This path lies outside the temporary folder and outlives a run, so a leftover from an
    // earlier one would make the last check of this test fail.
    QFile::remove(QStringLiteral("/tmp/vorbek_sim_absolute.txt"));
    // Requests of the package: the first one, and for a redirect loop the
    // five redirects followed, no more.
    struct Case { const char *scenario; Result result; int packageRequests; };
    // The package counts also pin the order of requests: without a signature the package is not
    // asked for at all (0), while a bad signature is found only after the package has arrived (1).
    const Case cases[] = {
        {"tampered-program", Result::BadSignature, 1},
        {"bad-signature", Result::BadSignature, 1},
        {"no-signature", Result::SignatureDownloadFailed, 0},
        {"no-program", Result::DownloadFailed, 1},
        {"truncated-program", Result::DownloadFailed, 1},
        {"program-dotdot", Result::BadPackage, 1},
        {"program-absolute", Result::BadPackage, 1},
        {"redirect-loop", Result::TooManyRedirects, 1 + UpdateSession::kMaxRedirects},
        {"redirect-offsite", Result::RedirectRefused, 1},
    };
    for (const Case &c : cases) {
        stages.clear();
        // The simulator keeps counting across cases, so each case is judged by its difference. For
        // the redirect loop that is 1 + 5 = 6.
        const int requestsBefore = packageRequests();
        EXPECT_EQ(run(QString::fromLatin1(c.scenario)), c.result) << c.scenario;
        EXPECT_EQ(packageRequests() - requestsBefore, c.packageRequests) << c.scenario;
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result)) << c.scenario;
        EXPECT_FALSE(stages.contains(QStringLiteral("请重新启动"))) << c.scenario;
        EXPECT_EQ(snapshot(), before) << c.scenario;
        EXPECT_TRUE(stagingFolders().isEmpty()) << c.scenario;
    }
    // This is the folder above the installation, where an entry named "../escaped.txt" would land
    // if its name were followed.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/vorbek_sim_absolute.txt")));
}

// Entries claiming just below the largest byte array pass a 2 GiB budget; each
// claim is a refusal with its reason, and the installation stays as it was.
TEST_F(UpdateSessionTest, HugeClaimsAreRefusedAndLeaveNothingBehind)
{
    // In decimal 2147483622, 2147483632 and 2147483646, which are 26, 16 and 2 bytes short of 2
    // GiB (2147483648). A check of the total alone lets them through, so the limit for a single
    // file has to refuse them, and the log must give that reason.
    for (const qint64 claim : {0x7FFFFFE6LL, 0x7FFFFFF0LL, 0x7FFFFFFELL}) {
        SCOPED_TRACE(claim);
        ASSERT_TRUE(sim.setScenario(QStringLiteral("program-huge-claim"),
                                    QJsonObject{{QStringLiteral("claimedSize"), claim}}));
        stages.clear();
        EXPECT_EQ(run(QStringLiteral("program-huge-claim")), Result::BadPackage);
        EXPECT_EQ(stages.last(), UpdateSession::resultText(Result::BadPackage));
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(stagingFolders().isEmpty());
        const QList<QByteArray> lines = readFile(path("update.txt")).trimmed().split('\n');
        EXPECT_TRUE(QString::fromUtf8(lines.last()).contains(QStringLiteral("超过单个文件的上限")))
            << lines.last().toStdString();
    }
}

// A folder of the installation that is a link (to somewhere outside, or to
// another folder inside) is never followed: the package is refused, nothing
// changes on either side of the link.
TEST_F(UpdateSessionTest, LinksInTheInstallationAreNeverFollowed)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // It has the name of a file in the package, so following the link would overwrite it and the
    // content check below would notice.
    writeFile(outside.filePath(QStringLiteral("readme.txt")), "outside", kOwnerRw);
    struct Case { const char *name; QString target; };
    const Case cases[] = {
        {"link to a folder outside", outside.path()},
        {"link to a folder inside", path("other")},
    };
    // Made before the loop, so it is part of the snapshot in both cases and an added file in it
    // would show up.
    ASSERT_TRUE(QDir(installDir).mkdir(QStringLiteral("other")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The link itself goes, never what it points at.
        ASSERT_TRUE(QFileInfo(path("resources")).isSymLink() ? QFile::remove(path("resources"))
                                                              : QDir(path("resources")).removeRecursively());
        ASSERT_TRUE(QFile::link(c.target, path("resources")));
        // Taken per case after the link is in place, because "before" still has the real folder
        // and would not match.
        const QMap<QString, QString> linked = snapshot();
        stages.clear();
        EXPECT_EQ(run(QStringLiteral("forced-upgrade")), Result::InstallFailed);
        EXPECT_EQ(snapshot(), linked);
        EXPECT_TRUE(stagingFolders().isEmpty());
        EXPECT_EQ(readFile(outside.filePath(QStringLiteral("readme.txt"))), "outside");
        // This is where the package's readme would appear if the link to the inner folder were
        // followed.
        EXPECT_FALSE(QFile::exists(path("other/readme.txt")));
        EXPECT_EQ(readFile(path("VorbekClient")), "old client");
    }
}

// The staging folder's "backup" or "temp" made into a link to a folder
// outside once the package is unpacked: the installation refuses to back up
// or place through it, and nothing outside changes. A rollback that cannot
// see through "temp" whether a file was placed refuses too and says so; once
// the link is gone the next start puts everything back.
TEST_F(UpdateSessionTest, LinksInTheStagingFolderAreNeverFollowed)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(writeFile(outside.filePath(QStringLiteral("VorbekClient")), "outside client", kOwnerRw));
    // The results differ because of what the rollback needs. With "backup" linked the installation
    // stops and can be undone cleanly; with "temp" linked the rollback cannot tell whether the
    // client was placed, so it reports a failed restore.
    struct Case { const char *folder; Result result; };
    for (const Case &c : {Case{"backup", Result::InstallFailed}, Case{"temp", Result::RestoreFailed}}) {
        SCOPED_TRACE(c.folder);
        const QMap<QString, QString> outsideBefore = InstallationFiles::snapshot(outside.path());
        QString staging;
        // Runs at every checkpoint of the installation but swaps the folder once: after that the
        // name is a link and the early return leaves it alone. The staging name is stored outside
        // the lambda because the checks after the run need it.
        installCheckpoint = [&] {
            staging = path(stagingFolders().value(0));
            const QString folder = staging + QLatin1Char('/') + QLatin1String(c.folder);
            if (QFileInfo(folder).isSymLink())
                return;
            // Once unpacked: "temp" keeps its files under another name.
            QDir(staging).rename(QLatin1String(c.folder), QStringLiteral("moved"));
            QFile::link(outside.path(), folder);
        };
        stages.clear();
        warnings.clear();
        EXPECT_EQ(run(QStringLiteral("forced-upgrade")), c.result);
        // The hook refers to locals of this loop pass, and the repairing run below would otherwise
        // have its folder swapped again.
        installCheckpoint = nullptr;
        EXPECT_EQ(InstallationFiles::snapshot(outside.path()), outsideBefore);
        // Leaves staging folders out of the comparison, since after a failed restore one is kept
        // with its backup and journal.
        EXPECT_EQ(installedFiles(), before);
        EXPECT_TRUE(lastLogLine().contains(QStringLiteral("%1/%2是链接").arg(staging, QLatin1String(c.folder))))
            << lastLogLine().toStdString();
        if (c.result == Result::RestoreFailed) {
            EXPECT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings.value(0).contains(QStringLiteral("VorbekClient"))) << warnings.value(0).toStdString();
            // Removes the link itself, then gives the real folder its name back, so the rollback
            // can again see which files are still waiting in it.
            ASSERT_TRUE(QFile::remove(staging + QLatin1Char('/') + QLatin1String(c.folder)));
            ASSERT_TRUE(QDir(staging).rename(QStringLiteral("moved"), QLatin1String(c.folder)));
            // A start without a signature to fetch is used throughout as a probe: it takes the
            // lock and undoes what was left, then stops at the download, so any change in the
            // files comes from the undoing alone.
            EXPECT_EQ(run(QStringLiteral("no-signature")), Result::SignatureDownloadFailed);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(stagingFolders().isEmpty());
    }
}

TEST_F(UpdateSessionTest, UnwritableTargetsFailAndPutEverythingBack)
{
    struct Case
    {
        const char *name;
        // Damages the installation just before the run. The damage adds up over the cases, as they
        // share one folder and it is not rebuilt between them.
        std::function<void()> spoil;
        Result result;
    };
    const bool root_user = ::geteuid() == 0;
    const QList<Case> cases{
        // Files placed before the failing one are put back.
        {"target is a folder", [this] {
             // The file must go first, since a folder of the same name cannot be made while it is
             // there.
             QFile::remove(path("resources/readme.txt"));
             writeFile(path("resources/readme.txt/inner.txt"), "a folder now", kOwnerRw);
         }, Result::InstallFailed},
        {"folder is a file", [this] {
             QDir(path("resources")).removeRecursively();
             writeFile(path("resources"), "a file now", kOwnerRw);
         }, Result::InstallFailed},
        {"installation read-only", [this] {
             // Without write permission on the folder no staging folder can be made, so the run
             // ends before it reaches the package's files. That gives a different result from the
             // two cases above.
             QFile::setPermissions(installDir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
         }, Result::NoTempFolder},
    };
    for (const Case &c : cases) {
        if (root_user && c.result == Result::NoTempFolder)
            continue; // permissions do not stop root
        c.spoil();
        // The reference is the damaged state, not "before": a failed update must give back exactly
        // what it found, even when that was already odd.
        const QMap<QString, QString> spoiled = snapshot();
        stages.clear();
        EXPECT_EQ(run(QStringLiteral("forced-upgrade")), c.result) << c.name;
        EXPECT_EQ(snapshot(), spoiled) << c.name;
        EXPECT_TRUE(stagingFolders().isEmpty()) << c.name;
        EXPECT_FALSE(stages.contains(QStringLiteral("请重新启动"))) << c.name;
        // Write permission has to return before the next case and before the temporary folder is
        // removed, as neither can delete entries from a read-only folder.
        QFile::setPermissions(installDir, kOwnerRw | QFile::ExeOwner | QFile::ExeUser);
    }
}

TEST_F(UpdateSessionTest, OnlyPlainSegmentsAreRequested)
{
    // Covers an empty name, parent steps, separators, a space, a query mark, a letter outside
    // ASCII and a percent escape. The segment becomes part of the request path, so each of these
    // could change what is asked for.
    for (const char *segment : {"", "..", "../vorbek", "a/b", "a b", "a?b", "段", "vorbek%2F"}) {
        EXPECT_EQ(run(QStringLiteral("normal"), QString::fromUtf8(segment)), Result::InvalidSegment) << segment;
    }
    // Both the package and the signature are checked, which shows that the refusal comes before
    // the first request and not between the two.
    EXPECT_EQ(packageRequests(), 0);
    EXPECT_TRUE(sim.requestPaths(QStringLiteral("upgrade")).filter(QStringLiteral("programsig")).isEmpty());
    EXPECT_TRUE(UpdateSession::isPlainSegment(QStringLiteral("vorbek-2.test_1")));
}

TEST_F(UpdateSessionTest, WindowShowsTheStagesAndEnablesItsButtonAtTheEnd)
{
    ASSERT_TRUE(sim.setScenario(QStringLiteral("forced-upgrade")));
    UpdateSession session(sim.upgradeServiceUrl(), QStringLiteral("vorbek"), installDir,
                          PackageSignatureVerifier::builtInPublicKey());
    session.pauseMs = 0;
    // The window holds a pointer to the session, so it is declared after it and destroyed before
    // it.
    Updater window(&session);
    EXPECT_FALSE(window.canFinish());
    window.startDownload();
    // The session works while waitFor() waits; the 30000 is an upper bound for a slow machine, not
    // a fixed delay.
    ASSERT_TRUE(waitFor([&] { return window.canFinish(); }, 30000));
    EXPECT_EQ(window.currentProcessText(), QStringLiteral("请重新启动"));
    EXPECT_EQ(window.progressValue(), 100);
}

// The package's last file cannot replace a folder, and by then something
// has put a folder where the client was, so the rollback cannot put the
// client back: the outcome says so, names it and the backup, and keeps the
// backup. Each start tries again until it can.
TEST_F(UpdateSessionTest, ARollbackThatFailsNamesWhatItDidNotRestoreAndKeepsTheBackup)
{
    ASSERT_TRUE(QFile::remove(path("resources/readme.txt")));
    ASSERT_TRUE(writeFile(path("resources/readme.txt/inner.txt"), "a folder now"));
    const QMap<QString, QString> spoiled = snapshot();
    installCheckpoint = [this] {
        // True once the new client is in place. The hook then puts a folder there, which is no
        // longer a file, so later checkpoints leave it alone.
        if (QFileInfo(path("VorbekClient")).isFile() && readFile(path("VorbekClient")).contains("(simulated)")) {
            QFile::remove(path("VorbekClient"));
            writeFile(path("VorbekClient/inner.txt"), "in the way");
        }
    };
    const QString failed = UpdateSession::resultText(Result::RestoreFailed);
    EXPECT_EQ(run(QStringLiteral("forced-upgrade")), Result::RestoreFailed);
    installCheckpoint = nullptr;
    EXPECT_EQ(stages.last(), failed);
    // Fatal on purpose, because first() below needs an element.
    ASSERT_EQ(stagingFolders().size(), 1);
    const QString backup = path(stagingFolders().first() + QStringLiteral("/backup"));
    EXPECT_EQ(readFile(backup + QStringLiteral("/VorbekClient")), "old client");
    // The rollback does not stop at the client it cannot put back: version.txt is restored all the
    // same.
    EXPECT_EQ(readFile(path("version.txt")), "1.0.0.1\n");

    // At the next start the same, before anything is downloaded.
    const int requests = packageRequests();
    stages.clear();
    EXPECT_EQ(run(QStringLiteral("forced-upgrade")), Result::RestoreFailed);
    // An unchanged count shows that the leftover journal is dealt with before any package is asked
    // for.
    EXPECT_EQ(packageRequests(), requests);
    EXPECT_EQ(stages.last(), failed);
    EXPECT_EQ(readFile(backup + QStringLiteral("/VorbekClient")), "old client");

    // The list was not cleared between the two runs, so there is one warning from each.
    ASSERT_EQ(warnings.size(), 2);
    for (const QString &warning : qAsConst(warnings)) {
        EXPECT_TRUE(warning.contains(QStringLiteral("未能恢复"))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QStringLiteral("VorbekClient"))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(backup))) << warning.toStdString();
        // version.txt did go back, and naming it would send the user looking for damage that is
        // not there.
        EXPECT_FALSE(warning.contains(QStringLiteral("version.txt"))) << warning.toStdString();
    }
    EXPECT_TRUE(lastLogLine().contains(QStringLiteral("VorbekClient"))) << lastLogLine().toStdString();

    // Once nothing is in the way the start puts the client back.
    ASSERT_TRUE(QDir(path("VorbekClient")).removeRecursively());
    EXPECT_EQ(run(QStringLiteral("no-signature")), Result::SignatureDownloadFailed);
    EXPECT_EQ(snapshot(), spoiled);
    EXPECT_TRUE(stagingFolders().isEmpty());
}

// An installation killed half way is put back by the next start, but never
// while another Updater holds the installation.
TEST_F(UpdateSessionTest, AnInstallationCutShortIsPutBackAtTheNextStart)
{
    TestZipArchive zip;
    zip.addFile("VorbekClient", "new client");
    zip.addFile("resources/readme.txt", "new readme");
    zip.addFile("new.txt", "new file");
    const QString packageFile = root.filePath(QStringLiteral("probe.zip"));
    ASSERT_TRUE(writeFile(packageFile, zip.build()));
    // Checkpoints: the lock's file made, the lock taken; staged; the
    // client's backup recorded, made; its replacement recorded, done.
    const InstallProbeProcess::Outcome killed = InstallProbeProcess::run(installDir, packageFile, 7);
    // The count of 7 is 2 for the lock, 1 for staging, 2 for the client's backup and 2 for its
    // replacement. The process therefore dies with the new client in place and the other two files
    // not yet placed.
    ASSERT_TRUE(killed.killed) << killed.errors.toStdString();
    ASSERT_EQ(readFile(path("VorbekClient")), "new client");
    const QMap<QString, QString> cutShort = snapshot();

    {
        // The inner block bounds the lock's life: it is released at the closing brace, and the run
        // after it can take the lock and undo the installation.
        FileLock otherUpdater;
        QString error;
        ASSERT_EQ(otherUpdater.tryLock(path(".update.lock"), &error), FileLock::Result::Locked);
        EXPECT_EQ(run(QStringLiteral("no-signature")), Result::AlreadyRunning);
        // The other holder might still be installing, so a refused start must not touch the
        // half-finished files or their journal.
        EXPECT_EQ(snapshot(), cutShort);
    }
    EXPECT_EQ(run(QStringLiteral("no-signature")), Result::SignatureDownloadFailed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(stagingFolders().isEmpty());
    EXPECT_TRUE(QString::fromUtf8(readFile(path("update.txt"))).contains(QStringLiteral("上次中断的安装已撤销")));
}

// A start puts back an installation cut short but cannot remove its journal
// (a scanner holds it): it installs nothing, for the journal would put back
// at the next start whatever it installed. Once the journal can go, a start
// installs, and no later start touches that installation.
TEST_F(UpdateSessionTest, AJournalThatCannotBeRemovedStopsTheNextInstallation)
{
    TestZipArchive zip;
    zip.addFile("VorbekClient", "new client");
    zip.addFile("version.txt", "cut short\n");
    const QString packageFile = root.filePath(QStringLiteral("probe.zip"));
    ASSERT_TRUE(writeFile(packageFile, zip.build()));
    // Checkpoints: the lock (2); staged; the client's backup recorded, made;
    // its replacement recorded, done.
    ASSERT_TRUE(InstallProbeProcess::run(installDir, packageFile, 7).killed);
    ASSERT_EQ(readFile(path("VorbekClient")), "new client");

    // Counted before the run so that the check below proves the start gave up before asking for a
    // package.
    const int requests = packageRequests();
    // Fails only the removal of the journal, and lets every other call through, so the files
    // themselves can be put back.
    fileFaults = [](const char *call, const QString &file) {
        return QByteArray(call) == "unlink" && file.endsWith(QLatin1String("/journal")) ? EBUSY : 0;
    };
    stages.clear();
    EXPECT_EQ(run(QStringLiteral("forced-upgrade")), Result::JournalNotRemoved);
    EXPECT_EQ(stages.last(), UpdateSession::resultText(Result::JournalNotRemoved));
    EXPECT_EQ(packageRequests(), requests);
    // The old files are all back although the run failed; only the staging folder with its journal
    // remains, and it is left out here.
    EXPECT_EQ(installedFiles(), before);
    EXPECT_EQ(stagingFolders().size(), 1);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("journal"))) << warnings.first().toStdString();
    EXPECT_TRUE(lastLogLine().contains(QString::fromLocal8Bit(std::strerror(EBUSY)))) << lastLogLine().toStdString();

    fileFaults = nullptr;
    EXPECT_EQ(run(QStringLiteral("forced-upgrade")), Result::Installed);
    // Taken after a successful installation. The run that follows would change it if a journal
    // were still there to undo it.
    const QMap<QString, QString> installed = snapshot();
    EXPECT_EQ(readFile(path("version.txt")), "99.0.0.0\n");
    EXPECT_EQ(run(QStringLiteral("no-signature")), Result::SignatureDownloadFailed);
    EXPECT_EQ(snapshot(), installed);
    EXPECT_TRUE(stagingFolders().isEmpty());
}

// Outcomes in which no file failed to go back never say that some did: a
// journal that cannot be trusted puts nothing back, a rollback that put
// every file back may only have failed to force that to disk, and a commit
// whose record may not be on disk leaves every new file in place. Each says
// what it is, once, and the next start (without the fault) settles it.
TEST_F(UpdateSessionTest, OutcomesWithNothingLeftUnrestoredSaySo)
{
    // One case is a first run with a fault or a planted journal, and a second run without the
    // fault that shows where the installation settles.
    struct Case
    {
        const char *name;
        const char *scenario;
        // A staging folder a run cut short left, when not empty.
        QByteArray journal;
        std::function<int(const char *, const QString &)> faults;
        Result result;
        // What the next start makes of it, and its installation.
        Result next;
        bool endsNew;
    };
    // The fault functions keep their progress in these two flags by reference. They must therefore
    // outlive the table and be reset before each case.
    bool renamed = false;
    bool committing = false;
    // Gives the journal's present content when the call concerns a journal, and nothing for other
    // files, so a fault can wait for a certain record to be written.
    const auto journalOf = [this](const QString &file) {
        return file.endsWith(QLatin1String("/journal")) ? readFile(path(file)) : QByteArray();
    };
    const Case cases[] = {
        {"an untrusted journal", "no-signature", "place ../outside.txt\n", nullptr, Result::JournalUnreadable,
         Result::JournalUnreadable, false},
        {"a rollback at the start that cannot sync", "no-signature", "place new.txt\n",
         [](const char *call, const QString &file) { return QByteArray(call) == "fsync" && file.isEmpty() ? EIO : 0; },
         Result::RestoreUnconfirmed, Result::SignatureDownloadFailed, false},
        {"a rollback of the installation that cannot sync", "forced-upgrade", QByteArray(),
         [&renamed](const char *call, const QString &file) {
             // The first rename under "temp" passes and is remembered, and the second fails with
             // EIO, so the installation has one placed file to undo. From then on each fsync
             // outside the staging folders fails too: every file goes back, but the result cannot
             // be confirmed as being on disk.
             const QByteArray what(call);
             if (what == "rename" && file.contains(QLatin1String("/temp/")) && !renamed) {
                 renamed = true;
                 return 0;
             }
             if (what == "rename" && file.contains(QLatin1String("/temp/")))
                 return EIO;
             return renamed && what == "fsync" && !file.contains(QLatin1String(".update-")) ? EIO : 0;
         },
         Result::RestoreUnconfirmed, Result::SignatureDownloadFailed, false},
        {"a commit that may not be on disk", "forced-upgrade", QByteArray(),
         [&](const char *call, const QString &file) {
             const QByteArray what(call);
             // Turns on at the first fsync of a journal whose last line is "commit" and stays on.
             // As later fsync and truncate calls fail as well, the session can neither confirm the
             // record nor take it back, and the new files stay.
             committing = committing || (what == "fsync" && journalOf(file).endsWith("commit\n"));
             return committing && (what == "fsync" || what == "truncate") ? EIO : 0;
         },
         Result::CommitUnconfirmed, Result::SignatureDownloadFailed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeOldInstallation();
        renamed = committing = false;
        if (!c.journal.isEmpty()) {
            ASSERT_TRUE(writeFile(path(".update-cut/journal"), c.journal));
            // The journal says "place new.txt" and the empty "temp" folder no longer holds it,
            // which together mean that it was placed. The undoing therefore has to delete it.
            ASSERT_TRUE(writeFile(path("new.txt"), "placed by the run cut short"));
            ASSERT_TRUE(QDir().mkpath(path(".update-cut/temp")));
        }
        fileFaults = c.faults;
        stages.clear();
        warnings.clear();
        EXPECT_EQ(run(QString::fromLatin1(c.scenario)), c.result);
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        EXPECT_EQ(warnings.size(), 1);
        EXPECT_FALSE(warnings.value(0).contains(QStringLiteral("以下原文件未能恢复"))) << warnings.value(0).toStdString();
        // A colon followed by an empty line would be a heading with no file names under it.
        EXPECT_FALSE(warnings.value(0).contains(QStringLiteral("：\n\n"))) << warnings.value(0).toStdString();
        EXPECT_EQ(stagingFolders().size(), 1);

        fileFaults = nullptr;
        EXPECT_EQ(run(QStringLiteral("no-signature")), c.next);
        // A journal that cannot be read is refused again at each start and its folder is kept, so
        // there is no settled state to check.
        if (c.next != Result::JournalUnreadable) {
            EXPECT_TRUE(stagingFolders().isEmpty());
            EXPECT_EQ(readFile(path("version.txt")), c.endsNew ? "99.0.0.0\n" : "1.0.0.1\n");
            EXPECT_FALSE(QFile::exists(path("new.txt")));
        }
    }
}

TEST(UpdateRedirectTest, OnlyTheSameSchemeHostAndPortCount)
{
    struct Case { const char *from, *to; bool same; };
    const Case cases[] = {
        {"http://h/a", "http://h/b?x=1", true},
        {"http://h/a", "http://H:80/b", true},
        {"https://h:443/a", "https://h/b", true},
        {"http://h:8080/a", "http://h:8080/b", true},
        {"http://h/a", "http://h:8080/a", false},
        {"http://h:8080/a", "http://h/a", false},
        {"http://h/a", "http://h:443/a", false},
        {"http://h/a", "https://h/a", false},
        {"http://h:8080/a", "https://h:8080/a", false},
        {"http://h:8080/a", "ftp://h:8080/a", false},
        {"http://h/a", "http://g/a", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UpdateSession::isSameServer(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))),
                  c.same) << c.from << " -> " << c.to;
    }
}

// A redirect to another port of the same host is refused before anything is
// asked there, though that port serves the signed package.
TEST(UpdateRedirectTest, ARedirectToAnotherPortIsRefused)
{
    TestSigningKey key;
    TestZipArchive zip;
    zip.addFile("VorbekClient", "new client");
    const QByteArray package = zip.build();
    struct Case { const char *name; bool otherPort; Result result; };
    // The first case is the control: the same package and signature do install when the redirect
    // stays on the port, so the refusal in the second case is due to the port alone.
    for (const Case &c : {Case{"same port", false, Result::Installed},
                          Case{"other port", true, Result::RedirectRefused}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir installDir;
        ASSERT_TRUE(writeFile(installDir.filePath(QStringLiteral("VorbekClient")), "old client", kOwnerRwx));
        LocalHttpServer service;
        LocalHttpServer other;
        ASSERT_TRUE(service.start() && other.start());
        // The server that the redirect leads to and that holds the package. It is the service
        // itself in the control case, so one set of routes serves both.
        LocalHttpServer &target = c.otherPort ? other : service;
        LocalHttpServer::CannedResponse signature;
        // The signature covers the whole archive and is sent as Base64 text; the session below
        // gets the matching public key in place of the built-in one.
        signature.body = key.sign(package).toBase64();
        service.route(QStringLiteral("/deduroradize/download/programsig/vorbek"), signature);
        LocalHttpServer::CannedResponse moved;
        moved.status = 302;
        moved.headers.insert("Location", target.url(QStringLiteral("/moved/vorbek")).toEncoded());
        service.route(QStringLiteral("/deduroradize/download/program/vorbek"), moved);
        LocalHttpServer::CannedResponse served;
        served.body = package;
        target.route(QStringLiteral("/moved/vorbek"), served);

        UpdateSession session(service.url(QStringLiteral("/deduroradize/")), QStringLiteral("vorbek"),
                              installDir.path(), key.publicKeyPem());
        session.pauseMs = 0;
        EXPECT_EQ(toEnd(session), c.result);
        // Holds in both cases: in the first nothing points to this server, and in the second the
        // session must refuse before connecting to it.
        EXPECT_TRUE(other.requests().isEmpty());
        EXPECT_EQ(readFile(installDir.filePath(QStringLiteral("VorbekClient"))),
                  c.result == Result::Installed ? "new client" : "old client");
    }
}

TEST(UpdaterWindowTest, ProgressIsAPercentageAndIgnoresAnUnknownTotal)
{
    // Not started here; the window just needs a session to be built on.
    UpdateSession session(QUrl(), QString(), QDir::tempPath(), QByteArray());
    Updater window(&session);
    struct Case { qlonglong received, total; int value; };
    // The cases share one window, so their order matters. 1 of 3 gives 33 and 2 of 3 rounds up to
    // 67; an unknown total (-1), a total of 0 and 300 of 100 then leave the 67 standing, until 100
    // of 100 sets 100.
    const Case cases[] = {{50, 100, 50}, {1, 3, 33}, {2, 3, 67}, {10, -1, 67}, {0, 0, 67},
                          {300, 100, 67}, {100, 100, 100}};
    for (const Case &c : cases) {
        window.downloadProgress(c.received, c.total);
        EXPECT_EQ(window.progressValue(), c.value) << c.received << "/" << c.total;
    }
}

TEST(PackageInstallerTest, EntryNamesMustStayBelowTheirFolder)
{
    // Names are judged part by part. "c..d" passes because two dots are refused only as a whole
    // part, and one slash at the end is allowed, as it marks a folder. ".updates/x" passes because
    // the reserved prefix is ".update-" with its hyphen, and "update.txt.old" because that name is
    // compared whole.
    struct Case { const char *name; bool safe; };
    const Case cases[] = {
        {"VorbekClient", true}, {"resources/readme.txt", true}, {"resources/", true}, {"a.b/c..d", true},
        {"", false}, {"/etc/passwd", false}, {"../x", false}, {"a/../../x", false}, {"a/./b", false},
        {"a//b", false}, {"a\\..\\b", false}, {"C:/x", false}, {"a\nb", false}, {"..", false},
        // The Updater's own names at the top, in any case; below it they are
        // any package's.
        {".update.lock", false}, {"update.txt", false}, {"Update.TXT", false}, {".update-x1Y2z3/journal", false},
        {".update-", false}, {".UPDATE-abc/", false}, {".update.lock/x", false},
        {"docs/update.txt", true}, {"sub/.update.lock", true}, {"update.txt.old", true}, {".updates/x", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PackageInstaller::isSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(PackageInstallerTest, LinksAndRepeatedNamesRefuseTheWholePackage)
{
    // Each case adds one bad entry after an ordinary "a.txt", which alone would unpack.
    struct Case { const char *name; std::function<void(TestZipArchive &)> add; };
    const QList<Case> cases{
        {"link", [](TestZipArchive &zip) { zip.addSymLink("lib", "/etc"); }},
        {"repeated file", [](TestZipArchive &zip) { zip.addFile("a.txt", "again"); }},
        {"file and folder of one name", [](TestZipArchive &zip) { zip.addDirectory("a.txt/"); }},
        {"the Updater's lock", [](TestZipArchive &zip) { zip.addFile(".update.lock", ""); }},
        {"the Updater's log", [](TestZipArchive &zip) { zip.addFile("update.txt", "a log of the package's"); }},
        {"a staging folder's journal", [](TestZipArchive &zip) { zip.addFile(".update-AbC123/journal", "place keep.txt\n"); }},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TestZipArchive zip;
        zip.addFile("a.txt", "first");
        c.add(zip);
        PackageInstaller installer(dir.path());
        ASSERT_TRUE(installer.createStaging());
        EXPECT_FALSE(installer.unpack(zip.build())) << c.name;
        // Not even the good "a.txt" may remain, so a refused archive leaves nothing that could be
        // installed in part.
        EXPECT_TRUE(QDir(installer.stagingPath() + QStringLiteral("/temp")).isEmpty()) << c.name;
        installer.removeStaging();
        // Hidden entries must be asked for, because a staging folder's name starts with a dot and
        // would otherwise be overlooked.
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.name;
    }
}

TEST(PackageInstallerTest, FilesGetTheirFoldersWhetherListedOrNot)
{
    QTemporaryDir dir;
    TestZipArchive zip;
    // "sub/" has its own entry and "other/deep/" has none, so the second folder must be made from
    // the file's path alone.
    zip.addDirectory("sub/");
    zip.addFile("sub/a.txt", "a");
    zip.addFile("other/deep/b.txt", "b");
    PackageInstaller installer(dir.path());
    // The order is fixed: unpack() fills the staging folder made here, and install() moves from it
    // into the installation.
    ASSERT_TRUE(installer.createStaging());
    ASSERT_TRUE(installer.unpack(zip.build())) << installer.errorText().toStdString();
    ASSERT_TRUE(installer.install()) << installer.errorText().toStdString();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("sub/a.txt"))), "a");
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("other/deep/b.txt"))), "b");
    // A folder the archive does not list carries no permissions of its own, and the ones it is
    // given must not let other accounts write to it.
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("other/deep"))).permission(QFile::WriteOther));
}
