#include "PackageInstaller.h"
#include "UpdateSession.h"
#include "UpgradeCommUtil.h"

#include "message/market/HttpCommUtil.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketGetProductMessage.h"

#include "support/GzipSamples.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/MarketServerRedirect.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

const QString kSegment = QStringLiteral("vorbek");
const QString kService = QStringLiteral("/deduroradize/");

// 256 MiB of zeros in about 256 KB of gzip: more than every cap but the
// Updater package's, which it would reach inflated as a package that is no
// zip archive.
constexpr qint64 kBombBytes = 256LL * 1024 * 1024;
// What an exchange refused at its headers may add to the process's peak,
// the server's copy of the bomb included; inflating the bomb (in Qt's HTTP
// thread or anywhere) costs its whole size.
constexpr qint64 kPeakGrowthBytes = 48LL * 1024 * 1024;

// The most the process had resident since reset(), above what it had then,
// from the kernel's high-water mark (reset through clear_refs).
class ResidentPeak
{
public:
    bool reset()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return false;
        clear.close();
        m_base = statusBytes("VmRSS");
        return m_base > 0;
    }
    qint64 growth() const { return statusBytes("VmHWM") - m_base; }

private:
    static qint64 statusBytes(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(field)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
    }

    qint64 m_base = 0;
};

LocalHttpServer::CannedResponse plain(const QByteArray &body)
{
    LocalHttpServer::CannedResponse response;
    response.body = body;
    return response;
}

// Each sender of the client and of the Updater asked by a server that answers
// with a gzip bomb marked "Content-Encoding: gzip" (the other requests of its
// exchange answered plainly).
class HttpEncodingRefusalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("install")));
        bomb.headers.insert("Content-Encoding", "gzip");
        bomb.headers.insert("Content-Type", "application/json");
        bomb.body = GzipSamples::zerosMember(kBombBytes);
    }

    QString installDir() const { return folder.filePath(QStringLiteral("install")); }
    QUrl serviceUrl() const { return server.url(kService); }

    // Runs an Updater session to its end; the outcome and its log.
    std::pair<UpdateSession::Result, QString> updaterRun()
    {
        QFile log(QDir(installDir()).filePath(PackageInstaller::logFileName()));
        log.remove();
        UpdateSession session(serviceUrl(), kSegment, installDir(), QByteArray());
        session.pauseMs = 0;
        std::optional<UpdateSession::Result> result;
        session.onFinished = [&result](UpdateSession::Result r) { result = r; };
        session.start();
        EXPECT_TRUE(waitFor([&result] { return result.has_value(); }));
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        return {result.value_or(UpdateSession::Result::Installed), text};
    }

    LocalHttpServer server;
    QTemporaryDir folder;
    LocalHttpServer::CannedResponse bomb;
};

} // namespace

// Each request asks for its answer unencoded; an answer encoded all the same
// is refused at its headers, never inflated, and the refusal says why.
TEST_F(HttpEncodingRefusalTest, EverySenderRefusesAnEncodedAnswer)
{
    const MarketServerRedirect market(server.port(), QStringLiteral("/vktquote2/"));
    const int savedTimeoutMs = UpgradeCommUtil::timeoutMs();
    UpgradeCommUtil::setTimeoutMs(10000);
    server.route(kService + QStringLiteral("download/settingsig/") + kSegment, plain("c2lnbmF0dXJl"));
    server.route(kService + QStringLiteral("download/programsig/") + kSegment, plain("c2lnbmF0dXJl"));

    struct Case
    {
        const char *name;
        QString bombedPath;
        // Sends; true when the sender reported the exchange as refused and
        // said why (in the client's log or the Updater's).
        std::function<bool(const LogCapture &)> refused;
    };
    const auto loggedEncoding = [](const LogCapture &log) {
        return log.count(QStringLiteral("Content-Encoding: gzip")) == 1;
    };
    const Case cases[] = {
        {"market answer", QStringLiteral("/vktquote2/product/list"),
         [&](const LogCapture &log) {
             const auto answer = HttpCommUtil::getProductList(1);
             return answer->result == -1 && answer->httpStatus == 0 && loggedEncoding(log);
         }},
        {"login token", QStringLiteral("/vktquote2/login/token"),
         [&](const LogCapture &log) {
             const auto answer = HttpCommUtil::requestMarketToken(kSegment);
             return answer->result == -1 && answer->httpStatus == 0 && answer->token.isEmpty() && loggedEncoding(log);
         }},
        {"upgrade information", kService + QStringLiteral("getupgradeinfo/") + kSegment,
         [&](const LogCapture &log) {
             const UpgradeInfo info = UpgradeCommUtil::getUpgradeInfo(serviceUrl(), kSegment);
             return info.httpStatus == 0 && info.programVersion.isEmpty() && loggedEncoding(log);
         }},
        {"configuration signature", kService + QStringLiteral("download/settingsig/") + kSegment,
         [&](const LogCapture &log) {
             return !UpgradeCommUtil::updateDefaultConfig(serviceUrl(), kSegment, installDir(), QByteArray())
                    && loggedEncoding(log);
         }},
        {"configuration package", kService + QStringLiteral("download/setting/") + kSegment,
         [&](const LogCapture &log) {
             return !UpgradeCommUtil::updateDefaultConfig(serviceUrl(), kSegment, installDir(), QByteArray())
                    && loggedEncoding(log);
         }},
        {"Updater signature", kService + QStringLiteral("download/programsig/") + kSegment,
         [&](const LogCapture &) {
             const auto run = updaterRun();
             return run.first == UpdateSession::Result::SignatureDownloadFailed
                    && run.second.contains(QStringLiteral("Content-Encoding: gzip"));
         }},
        {"Updater package", kService + QStringLiteral("download/program/") + kSegment,
         [&](const LogCapture &) {
             const auto run = updaterRun();
             return run.first == UpdateSession::Result::DownloadFailed
                    && run.second.contains(QStringLiteral("Content-Encoding: gzip"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route(c.bombedPath, bomb);
        const int before = server.requests().size();
        ResidentPeak peak;
        ASSERT_TRUE(peak.reset()) << "the kernel's high-water mark cannot be reset";
        {
            const LogCapture log;
            EXPECT_TRUE(c.refused(log));
        }
        EXPECT_LT(peak.growth(), kPeakGrowthBytes);

        bool bombAsked = false;
        for (int i = before; i < server.requests().size(); ++i) {
            const LocalHttpServer::RecordedRequest &request = server.requests().at(i);
            EXPECT_EQ(request.headers.value("accept-encoding"), "identity") << request.target.constData();
            bombAsked = bombAsked || request.target == c.bombedPath.toUtf8();
        }
        EXPECT_TRUE(bombAsked);
        server.route(c.bombedPath, plain("{}"));
    }
    UpgradeCommUtil::setTimeoutMs(savedTimeoutMs);
}
