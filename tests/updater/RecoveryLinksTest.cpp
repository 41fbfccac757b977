#include "InstallationFiles.h"
#include "SessionRun.h"
#include "UpdateSession.h"

#include "support/LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace InstallationFiles;

namespace {

using Result = UpdateSession::Result;

// An installation with the staging folder of a run cut short, its journal
// planted as a run could have left it, and links made in the installation or
// in the staging folder since: the start of the Updater goes through it
// before anything is downloaded (from a service that is not there).
class RecoveryLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        installDir = root.filePath(QStringLiteral("install"));
        outsideDir = root.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(writeFile(install("VorbekClient"), "old client", kOwnerRwx));
        ASSERT_TRUE(writeFile(install("keep.txt"), "the user's own"));
        ASSERT_TRUE(writeFile(outside("canary"), "outside canary"));
        ASSERT_TRUE(writeFile(outside("victim"), "outside victim"));
        ASSERT_TRUE(writeFile(outside("VorbekClient"), "outside client"));
        ASSERT_TRUE(QDir().mkpath(outside("empty")));
        ASSERT_TRUE(QDir().mkpath(staging("temp")));
    }

    QString install(const char *name) const { return installDir + QLatin1Char('/') + QLatin1String(name); }
    QString outside(const char *name) const { return outsideDir + QLatin1Char('/') + QLatin1String(name); }
    QString staging(const char *name) const { return install(".update-cut/") + QLatin1String(name); }

    Result start()
    {
        UpdateSession session(QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/")
                                       .arg(LocalHttpServer::closedPort())),
                              QStringLiteral("vorbek"), installDir, QByteArray());
        session.pauseMs = 0;
        session.onWarning = [this](const QString &, const QString &text) { warnings.append(text); };
        return SessionRun::toEnd(session);
    }

    QString log() const { return QString::fromUtf8(readFile(install("update.txt"))); }

    QTemporaryDir root;
    QString installDir;
    QString outsideDir;
    QStringList warnings;
};

} // namespace

// Nothing outside the installation changes, whatever the journal names and
// wherever the links lead. An entry whose way holds a link (a folder of the
// installation, the staging folder's "temp" or "backup") is refused: the
// start says which and why, keeps the backup and installs nothing. A link
// that is itself the entry's name is acted on as a name: removed, or put
// back, never followed.
TEST_F(RecoveryLinksTest, ARollbackNeverLeavesTheInstallation)
{
    struct Case
    {
        const char *name;
        const char *journal;
        std::function<bool()> plant;
        // Empty: the rollback succeeds.
        const char *refused;
        const char *link;
    };
    const auto linkTo = [](const QString &target, const QString &name) {
        return QDir().mkpath(QFileInfo(name).path()) && QFile::link(target, name);
    };
    const Case cases[] = {
        {"a folder link in the installation, place", "place sub/canary\n",
         [&] { return linkTo(outsideDir, install("sub")); }, "sub/canary", "sub"},
        {"a folder link in the installation, backup", "backup sub/victim\nplace sub/victim\n",
         [&] {
             return linkTo(outsideDir, install("sub"))
                    && writeFile(staging("backup/sub/victim"), "staging content");
         },
         "sub/victim", "sub"},
        {"a folder link in the installation, mkdir", "mkdir sub/empty\n",
         [&] { return linkTo(outsideDir, install("sub")); }, "sub/empty/", "sub"},
        {"the staging folder's backup a folder link", "backup VorbekClient\nplace VorbekClient\n",
         [&] { return linkTo(outsideDir, staging("backup")); }, "VorbekClient", ".update-cut/backup"},
        {"the staging folder's temp a folder link", "place canary\n",
         [&] {
             return QDir(staging("temp")).removeRecursively() && linkTo(outsideDir, staging("temp"))
                    && writeFile(install("canary"), "installed");
         },
         "canary", ".update-cut/temp"},
        {"a file link in the installation, place", "place canary\n",
         [&] { return linkTo(outside("canary"), install("canary")); }, nullptr, nullptr},
        {"a folder link where a folder was made", "mkdir lib\n",
         [&] { return linkTo(outsideDir, install("lib")); }, nullptr, nullptr},
        {"a file link in the staging folder's backup", "backup VorbekClient\nplace VorbekClient\n",
         [&] { return linkTo(outside("VorbekClient"), staging("backup/VorbekClient")); }, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(installDir).removeRecursively();
        SetUp();
        ASSERT_TRUE(writeFile(staging("journal"), c.journal));
        ASSERT_TRUE(c.plant());
        const QMap<QString, QString> outsideBefore = snapshot(outsideDir);
        const QMap<QString, QString> installBefore = snapshot(installDir);
        warnings.clear();

        const Result result = start();
        EXPECT_EQ(snapshot(outsideDir), outsideBefore);
        EXPECT_EQ(readFile(install("keep.txt")), "the user's own");
        if (c.refused) {
            EXPECT_EQ(result, Result::RestoreFailed);
            // Nothing was put back or removed through the link, and the
            // staging folder with its journal stays for the next start.
            EXPECT_EQ(snapshot(installDir), installBefore);
            const QString why = QStringLiteral("%1是链接，不跟随").arg(installDir + QLatin1Char('/') + c.link);
            EXPECT_TRUE(log().contains(why)) << log().toStdString();
            EXPECT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings.value(0).contains(QString::fromLatin1(c.refused))) << warnings.value(0).toStdString();
        } else {
            EXPECT_EQ(result, Result::SignatureDownloadFailed);
            EXPECT_TRUE(stagingFolders(installDir).isEmpty());
            EXPECT_TRUE(log().contains(QStringLiteral("上次中断的安装已撤销"))) << log().toStdString();
        }
    }
}
