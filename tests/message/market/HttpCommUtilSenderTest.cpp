/*
 * Runs the HttpCommUtil senders against a local HTTP server that gives canned replies and records
 * what it receives. The fixture points the two global market server addresses at that server, so a
 * test routes a path, calls a sender, and then compares the recorded request and the returned
 * message with fixed expectations. Addresses and time-out are process-wide, which is why they are
 * put back after each test. The token tests also pack and unpack gzip in base64, and the last test
 * only builds base addresses and sends nothing.
 */
#include "message/market/HttpCommUtil.h"

#include "message/market/MarketGetDayKLineMessage.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketSenderCases.h"
#include "util/MarketServerAddress.h"

#include "support/GzipSamples.h"
#include "support/LocalHttpServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Both servers point at the local test server; the overseas one carries a
// Url that must not be used.
class HttpCommUtilSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to be listening before its port is copied into both addresses below.
        ASSERT_TRUE(server.start());
        savedInner = currentInnerMarketServer;
        savedOuter = currentOuterMarketServer;
        currentInnerMarketServer.IP = "127.0.0.1";
        currentInnerMarketServer.HttpPort = server.port();
        currentInnerMarketServer.Url = "/vktquote2/";
        currentOuterMarketServer.IP = "127.0.0.1";
        currentOuterMarketServer.HttpPort = server.port();
        currentOuterMarketServer.Url = "/unused/";
        HttpCommUtil::setRequestTimeoutMs(5000);
    }

    void TearDown() override
    {
        currentInnerMarketServer = savedInner;
        currentOuterMarketServer = savedOuter;
        // The time-out goes back to a fixed 40000 ms, not to a saved value, so the 300 ms some
        // tests set does not reach later ones.
        HttpCommUtil::setRequestTimeoutMs(40000);
    }

    static LocalHttpServer::CannedResponse reply(int status, const QByteArray &body)
    {
        LocalHttpServer::CannedResponse response;
        response.status = status;
        response.body = body;
        return response;
    }

    LocalHttpServer server;
    MarketServerAddress savedInner;
    MarketServerAddress savedOuter;
};

QJsonObject bodyObject(const LocalHttpServer::RecordedRequest &request)
{
    // A body that is not a JSON object comes back as an empty object, so the callers' field checks
    // fail instead of crashing.
    return QJsonDocument::fromJson(request.body).object();
}

TEST_F(HttpCommUtilSenderTest, EveryEndpointIsPostedAsCompactJson)
{
    for (const MarketSenderCase &c : marketSenderCases()) {
        // One reply serves all the endpoints. Its list has an entry because the instrument list
        // takes an empty payload for a failure, and opCode 7 shows that the field is really read
        // from the answer.
        server.route(c.path,
                     reply(200, R"({"opCode":7,"result":0,"message":"ok","data":{"instrumentList":[{"instrumentID":"x"}]}})"));
        // The record grows through the loop, so the count is taken first; exactly one more request
        // afterwards also shows that nothing was sent twice.
        const int before = server.requests().size();
        const std::unique_ptr<MarketMessageBase> answer = c.send();
        ASSERT_EQ(server.requests().size(), before + 1) << c.name;
        const LocalHttpServer::RecordedRequest request = server.requests().last();
        EXPECT_EQ(request.method, "POST") << c.name;
        EXPECT_EQ(request.target, c.path) << c.name;
        EXPECT_EQ(request.headers.value("content-type"), "application/json;charset=UTF-8")
            << c.name;
        const QJsonObject body = bodyObject(request);
        // Writing the parsed object out again gives sorted keys and no white space, so equal bytes
        // prove that the sender wrote the compact form.
        EXPECT_EQ(request.body, QJsonDocument(body).toJson(QJsonDocument::Compact)) << c.name;
        EXPECT_EQ(body.value("command").toInt(), c.command) << c.name;
        EXPECT_EQ(body.value("session").toInt(), 3) << c.name;
        EXPECT_EQ(body.value("version").toInt(), 1) << c.name;
        EXPECT_EQ(answer->httpStatus, 200) << c.name;
        EXPECT_EQ(answer->result, 0) << c.name;
        EXPECT_EQ(answer->opCode, 7) << c.name;
    }
}

TEST_F(HttpCommUtilSenderTest, RequestBodiesCarryTheArguments)
{
    server.route("/vktquote2/instrument/snapshot", reply(200, R"({"result":0})"));
    // The repeated code is dropped and the first places are kept: A, B, A, C goes out as A, B, C.
    HttpCommUtil::fetchQuote(4, {"A", "B", "A", "C"});
    EXPECT_EQ(server.requests().last().body,
              R"({"command":123,"instrumentList":["A","B","C"],"session":4,"version":1})");

    // Overseas paths are routed without a prefix; a sender that used the overseas Url would ask
    // for /unused/instrument/list instead.
    server.route("/instrument/list", reply(200, R"({"result":0})"));
    HttpCommUtil::getOuterInstrumentList(4);
    EXPECT_EQ(server.requests().last().body,
              R"({"command":107,"instrumentType":0,"session":4,"version":1})");

    server.route("/vktquote2/instrument/minuteklinedatecomplement", reply(200, R"({"result":0})"));
    // This date and time does not fit in 32 bits, so the expected text also shows that it is
    // written whole, digit by digit.
    HttpCommUtil::getMinuteKLineDateComplement(4, "rb2405", 202401050930, 5, 200);
    EXPECT_EQ(
        server.requests().last().body,
        R"({"command":130,"count":200,"datetime":202401050930,"instrumentList":["rb2405"],"minuteUnit":5,"session":4,"version":1})");

    server.route("/tradingdaysegment_minute", reply(200, R"({"result":0})"));
    // The code is split at the dot: AB2412.XYZ becomes instrument AB2412 on exchange XYZ, sent as
    // an object and not as plain text.
    HttpCommUtil::getOuterTradingDaySegmentMinute(4, {"AB2412.XYZ"}, 20240105);
    EXPECT_EQ(
        server.requests().last().body,
        R"({"command":500,"instrumentList":[{"exchangeID":"XYZ","instrumentID":"AB2412"}],"session":4,"tradingDay":20240105,"version":1})");
}

TEST_F(HttpCommUtilSenderTest, AnswerIsParsedIntoTheMessage)
{
    server.route("/vktquote2/instrument/timeshare",
                 reply(200, R"({"result":0,"data":{"tradingDay":20240105,"timeshare":[
                     {"instrumentID":"rb2405","timeshare":[{"time":931,"volume":40000}]}]}})"));
    const auto answer = HttpCommUtil::getTimeshare(1, "rb2405");
    EXPECT_EQ(answer->result, 0);
    EXPECT_TRUE(answer->parseResult);
    EXPECT_EQ(answer->tradingDay, 20240105);
    ASSERT_EQ(answer->timeshare.value("rb2405").size(), 1);
    EXPECT_EQ(answer->timeshare.value("rb2405").at(0).volume, 40000);
}

// What every sender reports when the reply is unusable.
struct Failure
{
    const char *name;
    LocalHttpServer::CannedResponse response;
    // When set, the request goes to a closed port and the response above plays no part; the
    // expected HTTP status is then 0, as no answer arrived.
    bool refused;
    int httpStatus;
    int result;
    const char *message;
};

// The order matters at the end: the token test removes the last entry and puts its own server
// result in its place, so a new case belongs before it. A result of -1 marks a failure found on
// the sender's side, while the server's own code, here 3, is passed on with its message.
QList<Failure> failures()
{
    LocalHttpServer::CannedResponse silent;
    silent.silent = true;
    const auto canned = [](int status, const QByteArray &body) {
        LocalHttpServer::CannedResponse response;
        response.status = status;
        response.body = body;
        return response;
    };
    return {
        {"status 500", canned(500, R"({"result":0})"), false, 500, -1, "服务器错误"},
        {"status 404", canned(404, "not found"), false, 404, -1, "服务器错误"},
        {"refused", {}, true, 0, -1, "服务器错误"},
        // No answer in time says so: the server did not answer an error.
        {"time-out", silent, false, 500, -1, "服务器应答超时"},
        {"empty body", canned(200, ""), false, 200, -1, "服务器返回的数据为空"},
        {"not JSON", canned(200, "<html>"), false, 200, -1, "无法解析服务器返回的数据"},
        {"array", canned(200, "[1,2]"), false, 200, -1, "未能收到服务器端的响应"},
        // Refused before Qt's parser, which leaks on such texts.
        {"repeated key", canned(200, R"({"result":0,"data":{"a":[1]},"data":{"a":[2]}})"), false, 200, -1,
         "服务器返回的数据含有重复的键"},
        {"server result", canned(200, R"({"result":3,"message":"无此合约"})"), false, 200, 3,
         "无此合约"},
    };
}

TEST_F(HttpCommUtilSenderTest, UnusableRepliesFail)
{
    // The silent case has to run into the time-out, so a short one keeps the test quick.
    HttpCommUtil::setRequestTimeoutMs(300);
    for (const Failure &f : failures()) {
        server.route("/vktquote2/instrument/daykline", f.response);
        if (f.refused)
            currentInnerMarketServer.HttpPort = LocalHttpServer::closedPort();
        const auto answer = HttpCommUtil::getDayKLine(1, "rb2405", 0, 200);
        // The sender has returned by now, so the port can be put back for the next case, whether
        // or not this one changed it.
        currentInnerMarketServer.HttpPort = server.port();
        EXPECT_EQ(answer->httpStatus, f.httpStatus) << f.name;
        EXPECT_EQ(answer->result, f.result) << f.name;
        EXPECT_EQ(answer->message, QString::fromUtf8(f.message)) << f.name;
        // This holds for the server's own refusal too: valid JSON with result 3 still does not
        // count as parsed.
        EXPECT_FALSE(answer->parseResult) << f.name;
        EXPECT_TRUE(answer->klinedata.value("rb2405").kline.isEmpty()) << f.name;
    }
}

// A plain body holds its payload, so it may hold no more values than the
// payload may; a text of tiny values beyond that never reaches Qt's parser.
TEST_F(HttpCommUtilSenderTest, PlainBodyOfTooManyValuesFails)
{
    // Built with the same arguments as the requests below, but never sent; it only supplies the
    // limits that apply to them.
    MarketGetDayKLineMessage probe(1, "rb2405", 0, 200);
    JsonReader::Budget budget = probe.payloadBudget();
    // A plain body is allowed 64 more values and containers than the payload alone, and the
    // refusal text has to name these raised limits.
    budget.items += 64;
    budget.containers += 64;
    for (const qint64 values : {qint64(budget.items) - 100, qint64(budget.items) + 1}) {
        QByteArray zeros = "0";
        // One zero is there already, so the array ends up with values - 7 of them: for values =
        // 1000, 992 repeats make 993 zeros. The rest of the count is left for what surrounds the
        // array.
        zeros += QByteArray(",0").repeated(int(values - 8));
        server.route("/vktquote2/instrument/daykline",
                     reply(200, R"({"result":0,"data":{"klinedata":[],"pad":[)" + zeros + "]}}"));
        const auto answer = HttpCommUtil::getDayKLine(1, "rb2405", 0, 200);
        if (values <= qint64(budget.items)) {
            // Under the limit the answer is a success, although klinedata is empty and pad is no
            // field of the message.
            EXPECT_EQ(answer->result, 0) << answer->message.toStdString();
        } else {
            EXPECT_EQ(answer->result, -1);
            EXPECT_EQ(answer->message, MarketMessageBase::tooManyItemsText(budget));
        }
    }
}

QByteArray packed(const QByteArray &text)
{
    return HttpCommUtil::gzipCompress(text).toBase64();
}

TEST_F(HttpCommUtilSenderTest, TokenRequestBodyIsGzipInBase64)
{
    server.route("/vktquote2/login/token",
                 reply(200, R"({"result":0,"token":")" + packed("tok-1234567890") + "\"}"));
    // The two clock readings enclose the call, so the time written into the request must lie
    // between them.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto answer = HttpCommUtil::requestMarketToken("mirok_te_lu_sa_bo_273");
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(answer->token, "tok-1234567890");

    const LocalHttpServer::RecordedRequest request = server.requests().last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.value("content-type"), "application/json;charset=UTF-8");
    const QJsonObject outer = bodyObject(request);
    EXPECT_EQ(outer.keys(), QStringList{"s"});
    EXPECT_EQ(request.body, QJsonDocument(outer).toJson(QJsonDocument::Compact));
    QByteArray innerText;
    // With this option an invalid base64 character makes the decoding fail, where the default
    // would skip it and hide a badly written body.
    EXPECT_EQ(HttpCommUtil::gzipUncompress(QByteArray::fromBase64(outer.value("s").toString().toLatin1(),
                                                                  QByteArray::AbortOnBase64DecodingErrors),
                                           1024 * 1024, innerText),
              HttpCommUtil::GzipDecoded);
    EXPECT_TRUE(innerText.contains('\n')) << "the inner object is written indented";
    const QJsonObject inner = QJsonDocument::fromJson(innerText).object();
    // QJsonObject gives its keys sorted, so this checks which keys there are and not the order
    // they were written in.
    EXPECT_EQ(inner.keys(), (QStringList{"datetime", "random", "segment"}));
    EXPECT_EQ(inner.value("segment").toString(), "mirok_te_lu_sa_bo_273");
    const QString random = inner.value("random").toString();
    EXPECT_TRUE(QRegularExpression("^[A-F0-9]{51,100}$").match(random).hasMatch())
        << random.toStdString();
    // JSON numbers are read as doubles, which hold milliseconds since the epoch exactly, so the
    // bounds can be compared without rounding.
    const qint64 datetime = qint64(inner.value("datetime").toDouble());
    EXPECT_GE(datetime, before);
    EXPECT_LE(datetime, after);
    // The returned message keeps the very values that were sent, so a caller can tell which
    // request the token belongs to.
    EXPECT_EQ(answer->random, random);
    EXPECT_EQ(answer->segment, "mirok_te_lu_sa_bo_273");
    EXPECT_EQ(answer->datetime, datetime);
}

TEST_F(HttpCommUtilSenderTest, TokenAnswers)
{
    HttpCommUtil::setRequestTimeoutMs(300);
    QList<Failure> cases = failures();
    // Drops the day-line server result, the last of the shared cases; the list below starts with
    // one that also carries a token.
    cases.removeLast();
    const auto canned = [](const QByteArray &body) {
        LocalHttpServer::CannedResponse response;
        response.body = body;
        return response;
    };
    // The damaged tokens fail at different steps: text that is no base64, base64 that is no gzip,
    // gzip that ends early, and a text of 4097 bytes against a limit of 4096. An absent token and
    // one that unpacks to nothing give the bare message, as there is no gzip error to name. A
    // result sent as the text "1" is read as 0, so that answer succeeds.
    cases += {
        {"server result", canned(R"({"result":1,"message":"分段无效","token":"x"})"), false, 200, 1,
         "分段无效"},
        {"token not gzip", canned(R"({"result":0,"token":"dG9rZW4="})"), false, 200, -1,
         "服务器端响应的解码失败：服务器返回的压缩数据已损坏或不是gzip格式"},
        {"token cut short",
         canned(R"({"result":0,"token":")" + GzipSamples::cut(HttpCommUtil::gzipCompress("tok-1234567890"), 4).toBase64()
                + "\"}"),
         false, 200, -1, "服务器端响应的解码失败：服务器返回的压缩数据不完整"},
        {"token beyond its cap",
         canned(R"({"result":0,"token":")" + packed(QByteArray(int(HttpCommUtil::maxTokenBytes) + 1, 't')) + "\"}"),
         false, 200, -1, "服务器端响应的解码失败：服务器返回的数据过大，解压后超过上限4096字节"},
        {"token of zero bytes", canned(R"({"result":0,"token":")" + GzipSamples::zerosMember(0).toBase64() + "\"}"),
         false, 200, -1, "服务器端响应的解码失败"},
        {"no token", canned(R"({"result":0})"), false, 200, -1, "服务器端响应的解码失败"},
        {"token text that is no base64", canned(R"({"result":0,"token":"令牌!!"})"), false, 200, -1,
         "服务器端响应的解码失败：服务器返回的压缩数据不是有效的base64文本"},
        {"result as text", canned(R"({"result":"1","token":")" + packed("t") + "\"}"), false, 200,
         0, ""},
    };
    for (const Failure &f : cases) {
        server.route("/login/token", f.response);
        if (f.refused)
            currentOuterMarketServer.HttpPort = LocalHttpServer::closedPort();
        const auto answer = HttpCommUtil::requestOuterMarketToken("seg");
        currentOuterMarketServer.HttpPort = server.port();
        EXPECT_EQ(answer->httpStatus, f.httpStatus) << f.name;
        EXPECT_EQ(answer->result, f.result) << f.name;
        EXPECT_EQ(answer->message, QString::fromUtf8(f.message)) << f.name;
        // The token is empty exactly when the result is not 0; the server result case sends the
        // token "x" with result 1, and it must not be kept.
        EXPECT_EQ(answer->token.isEmpty(), f.result != 0) << f.name;
        EXPECT_EQ(answer->segment, "seg") << f.name;
    }
}

// Runs without the fixture, so it saves and restores the addresses itself; the checks are EXPECT,
// which lets the test reach the restoring lines after a mismatch. Both servers get the same Url,
// so the prefix can differ only through the choice of function.
TEST(HttpCommUtilBaseUrlTest, DomesticUsesTheUrlPrefixOverseasDoesNot)
{
    const MarketServerAddress savedInner = currentInnerMarketServer;
    const MarketServerAddress savedOuter = currentOuterMarketServer;
    currentInnerMarketServer.IP = "10.1.2.3";
    currentInnerMarketServer.HttpPort = 9002;
    currentInnerMarketServer.Url = "/vktquote2/";
    currentOuterMarketServer.IP = "10.4.5.6";
    currentOuterMarketServer.HttpPort = 9033;
    currentOuterMarketServer.Url = "/vktquote2/";
    EXPECT_EQ(HttpCommUtil::innerMarketBaseUrl() + "product/list",
              "http://10.1.2.3:9002/vktquote2/product/list");
    EXPECT_EQ(HttpCommUtil::outerMarketBaseUrl() + "product/list",
              "http://10.4.5.6:9033/product/list");
    currentInnerMarketServer = savedInner;
    currentOuterMarketServer = savedOuter;
}

} // namespace
