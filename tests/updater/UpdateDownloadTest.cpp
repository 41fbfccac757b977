#include "InstallationFiles.h"
#include "PackageInstaller.h"
#include "SessionRun.h"
#include "UpdateSession.h"

#include "support/HostileHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/TestZipArchive.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Result = UpdateSession::Result;
using Shape = HostileHttpServer::Shape;

namespace {

const QString kSignaturePath = QStringLiteral("/deduroradize/download/programsig/vorbek");
const QString kPackagePath = QStringLiteral("/deduroradize/download/program/vorbek");

// The Updater against a server of the test's choosing, installing into a
// temporary folder with an old client in it.
class UpdateDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(installDir.isValid());
        ASSERT_TRUE(InstallationFiles::writeFile(installDir.filePath(QStringLiteral("VorbekClient")), "old client"));
        TestZipArchive zip;
        zip.addFile("VorbekClient", "new client");
        package = zip.build();
    }

    Result run(const std::function<void(UpdateSession &)> &limits = nullptr)
    {
        UpdateSession session(server.url(QStringLiteral("/deduroradize/")), QStringLiteral("vorbek"), installDir.path(),
                              key.publicKeyPem());
        session.pauseMs = 0;
        session.onStage = [this](const QString &text) { stages.append(text); };
        if (limits)
            limits(session);
        return SessionRun::toEnd(session);
    }

    QString log() const
    {
        return QString::fromUtf8(
            InstallationFiles::readFile(QDir(installDir.path()).filePath(PackageInstaller::logFileName())));
    }

    HostileHttpServer server;
    QTemporaryDir installDir;
    TestSigningKey key;
    QByteArray package;
    QStringList stages;
};

} // namespace

// A signature that cannot be one (not base64, not 64 bytes) ends the run
// before the package is asked for; one of the right form that does not hold
// is judged after it.
TEST_F(UpdateDownloadTest, ASignatureWithoutItsFormFetchesNoPackage)
{
    struct Case
    {
        const char *name;
        QByteArray signature;
        int packageRequests;
        Result result;
        const char *logged;
    };
    const Case cases[] = {
        {"four bytes", "AAAA", 0, Result::BadSignature, "签名长度3字节，应为64字节，未下载更新包"},
        {"empty", "", 0, Result::BadSignature, "签名长度0字节，应为64字节，未下载更新包"},
        {"not base64", "!!!!", 0, Result::BadSignature, "签名不是base64格式，未下载更新包"},
        {"65 bytes", QByteArray(65, 's').toBase64(), 0, Result::BadSignature, "签名长度65字节，应为64字节，未下载更新包"},
        {"64 bytes that do not hold", QByteArray(64, 's').toBase64() + "\n", 1, Result::BadSignature, "签名与数据不符"},
        {"the package's own", key.sign(package).toBase64(), 1, Result::Installed, "更新包签名有效"},
    };
    server.route(kPackagePath, HostileHttpServer::plain(package));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kSignaturePath, HostileHttpServer::plain(c.signature));
        const int before = server.requestCount(kPackagePath);
        stages.clear();
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(server.requestCount(kPackagePath) - before, c.packageRequests);
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        if (c.result == Result::Installed) {
            ASSERT_TRUE(InstallationFiles::writeFile(installDir.filePath(QStringLiteral("VorbekClient")), "old client"));
        }
    }
}

// A download that does not come, or comes too slowly, ends within its
// deadline (the package's also at its low-speed limit), its redirects
// included, and the window and the log name the stage.
TEST_F(UpdateDownloadTest, EachDownloadEndsWithinItsDeadlineAndNamesItsStage)
{
    struct Case
    {
        const char *name;
        QString path;
        Shape shape;
        // Redirects before the answer, each after this delay.
        int hopDelayMs;
        Result result;
        // A pattern of what the log says after "<address>的".
        const char *logged;
    };
    const Case cases[] = {
        {"silent signature", kSignaturePath, Shape::Silent, 0, Result::SignatureDownloadTimedOut,
         "应答超时：1000毫秒内未完成"},
        {"trickling signature", kSignaturePath, Shape::Trickling, 0, Result::SignatureDownloadTimedOut,
         "应答超时：1000毫秒内未完成"},
        {"silent package", kPackagePath, Shape::Silent, 0, Result::DownloadTimedOut,
         "应答过慢：连续1秒平均每秒不到1024字节"},
        {"trickling package", kPackagePath, Shape::Trickling, 0, Result::DownloadTimedOut,
         "应答过慢：连续1秒平均每秒不到1024字节"},
        // Five hops in time each, not all together: whichever hop the
        // deadline ends in, waiting for its connection or its answer.
        {"slow redirects of the signature", kSignaturePath, Shape::Plain, 300, Result::SignatureDownloadTimedOut,
         "(应答|连接)超时："},
    };
    const QByteArray signature = key.sign(package).toBase64();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kSignaturePath, HostileHttpServer::plain(signature));
        server.route(kPackagePath, HostileHttpServer::plain(package));
        HostileHttpServer::Answer answer = HostileHttpServer::shaped(c.shape);
        answer.body = signature;
        QString path = c.path;
        for (int hop = 1; c.hopDelayMs > 0 && hop <= UpdateSession::kMaxRedirects; ++hop) {
            const QString next = c.path + QStringLiteral("/hop%1").arg(hop);
            HostileHttpServer::Answer moved = HostileHttpServer::shaped(Shape::Redirect);
            moved.location = next.toUtf8();
            moved.delayMs = c.hopDelayMs;
            server.route(path, moved);
            path = next;
        }
        server.route(path, answer);
        stages.clear();
        const Result result = run([](UpdateSession &session) {
            session.signatureLimits.deadlineMs = 1000;
            session.packageLimits = {1024 * 1024, 10000, 1024, 1};
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        const QRegularExpression line(QRegularExpression::escape(UpdateSession::resultText(c.result) + QStringLiteral(": ")
                                                                  + server.url(c.path).toString())
                                      + QStringLiteral("(/hop\\d)?的") + QString::fromUtf8(c.logged));
        EXPECT_TRUE(line.match(log()).hasMatch()) << log().toStdString();
        EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "old client");
    }
}
