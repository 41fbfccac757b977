#include "PackageInstaller.h"
#include "UpdateSession.h"
#include "upgrade/UpgradeCommUtil.h"

#include "message/market/HttpCommUtil.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "util/StringUtil.h"

#include "support/GzipSamples.h"
#include "support/HostileHttpServer.h"
#include "support/LogCapture.h"
#include "support/MarketServerRedirect.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>

using Shape = HostileHttpServer::Shape;
using Result = UpdateSession::Result;

namespace {

const QString kSegment = QStringLiteral("vorbek");
const QString kService = QStringLiteral("/deduroradize/");
const QString kMarketPrefix = QStringLiteral("/vktquote2/");
constexpr int kDeadlineMs = 1500;
// Every other shape is refused for what it is, never ended by the deadline,
// however slowly a busy machine reads it: a body beyond a cap of 32 MiB
// takes seconds under a sanitizer.
constexpr int kPatientDeadlineMs = 120000;
// The Updater's package: a cap the tests can pass quickly, a deadline well
// beyond the low-speed window, so that a silent server is ended as slow.
constexpr qint64 kPackageCap = 4 * 1024 * 1024;
constexpr int kPackageDeadlineMs = 10000;

// A server that sends no answer, whatever else it sends (nothing, a trickle
// of a body without end, interim answers): ended by the deadline or the
// low-speed limit, never refused for what it is.
bool sendsNoAnswer(Shape shape)
{
    return shape == Shape::Silent || shape == Shape::Trickling || shape == Shape::Processing;
}

// A redirect, or a shape of the server's.
// Another server; the same address; the same host and port under another
// scheme.
enum class Redirect { None, Elsewhere, ToItself, OtherScheme };

struct Case
{
    Shape shape;
    Redirect redirect;
};

// What a sender's log says of the case: the client's one line (after
// "<address>的"), or the Updater's line of its outcome.
QString logged(const Case &c, qint64 cap, bool updater, bool slowLimited)
{
    switch (c.redirect) {
    case Redirect::None:
        break;
    case Redirect::Elsewhere:
        return updater ? QStringLiteral("更新包地址重定向到其他服务器: ") : QStringLiteral("应答是重定向（302");
    case Redirect::OtherScheme:
        return updater ? QStringLiteral("更新包地址重定向到其他服务器: ") : QStringLiteral("应答是重定向（302");
    case Redirect::ToItself:
        return updater ? QStringLiteral("更新包地址重定向次数过多: ") : QStringLiteral("应答是重定向（302");
    }
    switch (c.shape) {
    case Shape::Encoded: return QStringLiteral("应答已拒绝：经过编码（Content-Encoding: gzip）");
    case Shape::EndlessChunkedBody:
    case Shape::EndlessBodyWithoutLength:
    case Shape::OversizedBody:
    case Shape::AnnouncedBeyondCap: return QStringLiteral("应答已拒绝：超过%1字节").arg(cap);
    case Shape::LengthLongerThanBody:
    case Shape::ChunkedWithoutLastChunk: return QStringLiteral("应答不完整");
    case Shape::TwoContentLengths: return QStringLiteral("应答已拒绝：Content-Length无效或前后不一（5, 126）");
    case Shape::ManyHeaders:
    case Shape::EndlessHeaders:
    case Shape::ManyContinues: return QStringLiteral("应答已拒绝：应答头超过256行");
    case Shape::HugeHeaderLine: return QStringLiteral("应答已拒绝：应答头的一行超过102400字节");
    case Shape::HugeChunkSizeLine: return QStringLiteral("chunked-encoding");
    case Shape::HugeChunkExtension: return QStringLiteral("应答已拒绝：分块编码的块长度行");
    case Shape::SwitchingProtocols: return QStringLiteral("应答已拒绝：请求未要求切换协议，应答却是101 Switching Protocols");
    case Shape::Silent:
    case Shape::Trickling:
    case Shape::Processing:
        return slowLimited ? QStringLiteral("应答过慢：连续1秒平均每秒不到1024字节")
                           : QStringLiteral("应答超时：%1毫秒内未完成").arg(kDeadlineMs);
    case Shape::Plain:
    case Shape::Redirect:
    case Shape::TricklingWithLength:
    case Shape::TricklingWithoutLength:
    case Shape::Chunked:
    case Shape::UntilClose:
    case Shape::AnswersOnceThenDrops:
    case Shape::DropsEveryRequest: break;
    }
    return QString();
}

// The senders' deadline for a case: only a server that sends no answer is
// ended by it.
int deadlineMs(const Case &c)
{
    return sendsNoAnswer(c.shape) ? kDeadlineMs : kPatientDeadlineMs;
}

std::string caseName(const Case &c)
{
    switch (c.redirect) {
    case Redirect::None: return HostileHttpServer::shapeName(c.shape);
    case Redirect::Elsewhere: return "redirect to another server";
    case Redirect::ToItself: return "redirect to itself";
    case Redirect::OtherScheme: return "redirect to ftp on the same host and port";
    }
    return "?";
}

class HttpHostileSenderTest;

// One sender of the client or of the Updater: the request it makes that the
// hostile server answers, its cap, and how it reports a failed exchange.
struct Sender
{
    const char *name;
    QString path;
    qint64 cap;
    bool updater;
    // Sends; true when the sender reported the exchange as failed.
    std::function<bool(HttpHostileSenderTest &, const Case &)> failed;
};

void PrintTo(const Sender &sender, std::ostream *out)
{
    *out << sender.name;
}

class HttpHostileSenderTest : public ::testing::TestWithParam<Sender>
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(server.start() && elsewhere.start());
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("install")));
        QSettings config(folder.filePath(QStringLiteral("DefaultConfig.ini")), QSettings::IniFormat);
        config.setValue(QStringLiteral("Service/AccountReportUrl"), server.url(QString()).toString());
        config.setValue(QStringLiteral("Service/IpLookupHost"), QStringLiteral("127.0.0.1"));
        config.setValue(QStringLiteral("Service/IpLookupPort"), server.port());
        config.sync();
        configFile = config.fileName();
        HttpCommUtil::setAccountReportConfigFile(configFile);
        savedUpgradeTimeoutMs = UpgradeCommUtil::timeoutMs();
        market.emplace(server.port(), kMarketPrefix);
        setDeadlineMs(kDeadlineMs);
        // Every other request of an exchange is answered as it should be.
        const QByteArray signature = QByteArray(64, 's').toBase64();
        server.route(kService + QStringLiteral("download/settingsig/") + kSegment, HostileHttpServer::plain(signature));
        server.route(kService + QStringLiteral("download/programsig/") + kSegment, HostileHttpServer::plain(signature));
    }

    void TearDown() override
    {
        market.reset();
        UpgradeCommUtil::setTimeoutMs(savedUpgradeTimeoutMs);
        HttpCommUtil::setAccountReportConfigFile(QString());
        StringUtil::setPublicIPLookupSource(QString());
    }

    // Every sender's deadline, the Updater's signature download's among
    // them (its package has a deadline of its own).
    void setDeadlineMs(int ms)
    {
        deadline = ms;
        StringUtil::setPublicIPLookupSource(configFile, ms);
        UpgradeCommUtil::setTimeoutMs(ms);
        HttpCommUtil::setRequestTimeoutMs(ms);
    }

    QUrl serviceUrl() const { return server.url(kService); }
    QString installDir() const { return folder.filePath(QStringLiteral("install")); }

    // Runs an Updater session to its end: its outcome and its log.
    Result updaterRun()
    {
        QFile::remove(QDir(installDir()).filePath(PackageInstaller::logFileName()));
        UpdateSession session(serviceUrl(), kSegment, installDir(), QByteArray());
        session.pauseMs = 0;
        session.signatureLimits.deadlineMs = deadline;
        session.packageLimits = {kPackageCap, kPackageDeadlineMs, 1024, 1};
        std::optional<Result> result;
        session.onFinished = [&result](Result r) { result = r; };
        session.start();
        EXPECT_TRUE(waitFor([&result] { return result.has_value(); }, kPatientDeadlineMs));
        return result.value_or(Result::Installed);
    }

    QString updaterLog() const
    {
        QFile log(QDir(installDir()).filePath(PackageInstaller::logFileName()));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    HostileHttpServer server;
    HostileHttpServer elsewhere;
    QTemporaryDir folder;
    std::optional<MarketServerRedirect> market;
    QString configFile;
    int deadline = kDeadlineMs;
    int savedUpgradeTimeoutMs = 0;
};

std::string senderName(const ::testing::TestParamInfo<Sender> &info)
{
    std::string name;
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The Updater's outcome for a case at its signature or package stage.
Result updaterResult(const Case &c, bool package)
{
    if (c.redirect == Redirect::ToItself)
        return Result::TooManyRedirects;
    if (c.redirect != Redirect::None)
        return Result::RedirectRefused;
    if (sendsNoAnswer(c.shape))
        return package ? Result::DownloadTimedOut : Result::SignatureDownloadTimedOut;
    return package ? Result::DownloadFailed : Result::SignatureDownloadFailed;
}

const Sender kSenders[] = {
    {"market answer", kMarketPrefix + QStringLiteral("product/list"), HttpCommUtil::maxMarketAnswerBytes, false,
     [](HttpHostileSenderTest &, const Case &) {
         const auto answer = HttpCommUtil::getProductList(1);
         return answer->result == -1 && answer->httpStatus != 200;
     }},
    {"login token", kMarketPrefix + QStringLiteral("login/token"), HttpCommUtil::maxMarketAnswerBytes, false,
     [](HttpHostileSenderTest &, const Case &) {
         const auto answer = HttpCommUtil::requestMarketToken(kSegment);
         return answer->result == -1 && answer->token.isEmpty();
     }},
    {"upgrade information", kService + QStringLiteral("getupgradeinfo/") + kSegment,
     UpgradeCommUtil::kMaxUpgradeInfoBytes, false,
     [](HttpHostileSenderTest &test, const Case &) {
         return UpgradeCommUtil::getUpgradeInfo(test.serviceUrl(), kSegment).httpStatus != 200;
     }},
    {"configuration signature", kService + QStringLiteral("download/settingsig/") + kSegment,
     UpgradeCommUtil::kMaxSignatureBytes, false,
     [](HttpHostileSenderTest &test, const Case &) {
         return !UpgradeCommUtil::updateDefaultConfig(test.serviceUrl(), kSegment, test.installDir(), QByteArray());
     }},
    {"configuration package", kService + QStringLiteral("download/setting/") + kSegment,
     UpgradeCommUtil::kMaxPackageBytes, false,
     [](HttpHostileSenderTest &test, const Case &) {
         return !UpgradeCommUtil::updateDefaultConfig(test.serviceUrl(), kSegment, test.installDir(), QByteArray());
     }},
    {"account report", QStringLiteral("/index.php"), HttpCommUtil::maxAccountReportAnswerBytes, false,
     [](HttpHostileSenderTest &, const Case &) { return HttpCommUtil::getAccountReportUrl(QStringLiteral("8001")).isEmpty(); }},
    {"public IP lookup", QStringLiteral("/futures-trade/api/getip"), 4096, false,
     [](HttpHostileSenderTest &, const Case &) { return StringUtil::getPublicIP() == QLatin1String(StringUtil::kNoPublicIP); }},
    {"Updater signature", kService + QStringLiteral("download/programsig/") + kSegment,
     UpdateSession::kMaxSignatureBytes, true,
     [](HttpHostileSenderTest &test, const Case &c) { return test.updaterRun() == updaterResult(c, false); }},
    {"Updater package", kService + QStringLiteral("download/program/") + kSegment, kPackageCap, true,
     [](HttpHostileSenderTest &test, const Case &c) { return test.updaterRun() == updaterResult(c, true); }},
};

QList<Case> everyCase()
{
    QList<Case> cases;
    for (const Shape shape : HostileHttpServer::hostileShapes())
        cases.append(Case{shape, Redirect::None});
    for (const Redirect redirect : {Redirect::Elsewhere, Redirect::ToItself, Redirect::OtherScheme})
        cases.append(Case{Shape::Redirect, redirect});
    return cases;
}

} // namespace

// Each sender asked by a server that answers its request in every hostile
// shape (the other requests of its exchange answered plainly): the exchange
// fails, the reason is in the log (the client's, or the Updater's own), and
// nothing is asked where a redirect points.
TEST_P(HttpHostileSenderTest, RefusesEveryShapeAndSaysWhy)
{
    const Sender &sender = GetParam();
    const bool slowLimited = sender.updater && sender.path.contains(QStringLiteral("/program/"));
    // Beyond every cap once inflated.
    const QByteArray bomb = GzipSamples::zerosMember(64LL * 1024 * 1024);
    for (const Case &c : everyCase()) {
        SCOPED_TRACE(caseName(c));
        HostileHttpServer::Answer answer = HostileHttpServer::shaped(c.shape);
        answer.size = sender.cap + 1024 * 1024;
        answer.body = bomb;
        QUrl location = c.redirect == Redirect::Elsewhere ? elsewhere.url(sender.path) : server.url(sender.path);
        if (c.redirect == Redirect::OtherScheme)
            location.setScheme(QStringLiteral("ftp"));
        answer.location = location.toEncoded();
        server.route(sender.path, answer);
        setDeadlineMs(deadlineMs(c));
        const int before = server.requestCount(sender.path);
        bool failed = false;
        {
            const LogCapture log;
            failed = sender.failed(*this, c);
            const QString expected = logged(c, sender.cap, sender.updater, slowLimited);
            if (sender.updater)
                EXPECT_TRUE(updaterLog().contains(expected)) << updaterLog().toStdString();
            else
                EXPECT_EQ(log.countAt(expected, LogCapture::Error), 1) << log.messages().join('\n').toStdString();
        }
        EXPECT_TRUE(failed);
        const int asked = server.requestCount(sender.path) - before;
        EXPECT_EQ(asked, c.redirect == Redirect::ToItself && sender.updater ? 1 + UpdateSession::kMaxRedirects : 1);
        server.route(sender.path, HostileHttpServer::plain("{}"));
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    for (const HostileHttpServer::Request &request : server.requests())
        EXPECT_EQ(request.headers.value("accept-encoding"), "identity") << request.target.constData();
}

INSTANTIATE_TEST_SUITE_P(EverySender, HttpHostileSenderTest, ::testing::ValuesIn(kSenders), senderName);
