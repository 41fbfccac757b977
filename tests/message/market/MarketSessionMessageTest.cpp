/*
 * Checks the messages that open and keep a market session: the token request, the login and the
 * heartbeat. Each is tested for the JSON it sends and the fields it takes from an answer, and all
 * three for their log text. A login is built from a token and its answer yields a session id, the
 * kind of number a heartbeat is built with. Malformed, refused and compressed answers are fed in
 * as well, to pin down which fields stay at zero or keep their earlier value.
 */
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketHeartbeatMessage.h"
#include "message/market/MarketLoginMessage.h"

#include "PushFrame.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// QJsonObject keeps its keys sorted, so the compact text does not depend on the order in which a
// message inserts its fields and can be compared byte for byte.
QByteArray compact(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

TEST(MarketSessionMessageTest, RequestsAreTheEnvelopePlusTheirFields)
{
    // The login carries session 0, as the session id arrives only with its answer.
    MarketLoginMessage login(QStringLiteral("9f8e7d6c5b4a39281706f5e4"));
    EXPECT_EQ(compact(login.toJson()),
              QByteArray(R"({"command":100,"data":{"token":"9f8e7d6c5b4a39281706f5e4"},"session":0,"version":1})"));

    MarketHeartbeatMessage heartbeat(81234);
    EXPECT_EQ(compact(heartbeat.toJson()), QByteArray(R"({"command":120,"session":81234,"version":1})"));
}

TEST(MarketSessionMessageTest, TokenRequestDrawsAFreshRandomText)
{
    MarketGetLoginTokenMessage request;
    request.segment = QStringLiteral("VK01");
    // The clock is read on both sides of toJson, so the datetime it writes must lie between the
    // two readings, in milliseconds.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QJsonObject json = request.toJson();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    EXPECT_EQ(json.value("command"), QJsonValue(0));
    EXPECT_EQ(json.value("session"), QJsonValue(0));
    EXPECT_EQ(json.value("segment"), QJsonValue("VK01"));
    const double sent = json.value("datetime").toDouble();
    EXPECT_GE(sent, double(before));
    EXPECT_LE(sent, double(after));
    const QString random = json.value("random").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-F0-9]{51,100}$")).match(random).hasMatch())
        << random.toStdString();
    // Each toJson call draws again. Code that needs the text that was really sent must keep the
    // JSON object, because a second call gives a different one.
    EXPECT_NE(request.toJson().value("random"), json.value("random"));
    // What was drawn is not kept.
    EXPECT_TRUE(request.random.isEmpty());
    EXPECT_EQ(request.datetime, 0);
}

TEST(MarketSessionMessageTest, TokenAnswerReadsTheTokenOnlyOnSuccess)
{
    MarketGetLoginTokenMessage ok;
    EXPECT_TRUE(ok.fromJson(parseJson(R"({"result":0,"token":"abcdef0123456789"})")));
    EXPECT_EQ(ok.token, QStringLiteral("abcdef0123456789"));

    // A refused token answer still makes fromJson return true, unlike a refused login. The token
    // staying empty, although the answer contains one, is what shows the refusal.
    MarketGetLoginTokenMessage refused;
    EXPECT_TRUE(refused.fromJson(parseJson(R"({"result":2,"message":"segment无效","token":"abcdef0123456789"})")));
    EXPECT_TRUE(refused.token.isEmpty());
    EXPECT_EQ(refused.message, QStringLiteral("segment无效"));
}

TEST(MarketSessionMessageTest, LogTextsNeverShowTheWholeToken)
{
    // The masked form is the first four characters, three stars and the length, so a token of 24
    // characters ends in ***24. The first four appear only from nine characters on, and an empty
    // token gives an empty text, without stars.
    const struct
    {
        QString token;
        QString masked;
    } cases[] = {
        {QStringLiteral("9f8e7d6c5b4a39281706f5e4"), QStringLiteral("9f8e***24")},
        {QStringLiteral("abcdefghi"), QStringLiteral("abcd***9")},
        // Short tokens would be nearly whole with four characters shown.
        {QStringLiteral("abcdefgh"), QStringLiteral("***8")},
        {QStringLiteral("ab"), QStringLiteral("***2")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        MarketGetLoginTokenMessage tokenMessage;
        tokenMessage.token = c.token;
        MarketLoginMessage login(c.token);
        EXPECT_EQ(tokenMessage.toString(), "MarketGetLoginTokenMessage token:" + c.masked);
        EXPECT_EQ(login.toString(), "MarketLoginMessage token:" + c.masked);
        // Every string contains the empty string, so this check would fail for the empty token.
        if (!c.token.isEmpty()) {
            EXPECT_FALSE(login.toString().contains(c.token)) << c.token.toStdString();
        }
    }
    EXPECT_EQ(MarketHeartbeatMessage(81234).toString(), QStringLiteral("MarketHeartbeatMessage sessionid:81234"));
}

struct LoginCase
{
    const char *name;
    QByteArray answer;
    // What fromJson should return. It is true even where no field could be read, as long as the
    // result is 0.
    bool parsed;
    qint32 sessionId;
    // Holds the low 16 bits of the number sent: 70000 - 65536 = 4464 in the first row.
    qint16 port;
    qint32 loadBalanceInterval;
    qint32 sessionTimeoutCount;
    qint32 sessionTimeoutUnit;
};

TEST(MarketSessionMessageTest, LoginAnswer)
{
    // Reading is strict: a number sent as a string gives 0, and so does 30.5 where a whole number
    // is expected.
    const LoginCase cases[] = {
        {"Full",
         R"({"opCode":100,"result":0,"data":{"sessionId":81234,"port":70000,"loadBalanceInterval":60,)"
         R"("sessionTimeoutCount":30,"sessionTimeoutUnit":1000}})",
         true, 81234, 4464, 60, 30, 1000},
        {"NumbersAsStringsReadZero",
         R"({"result":0,"data":{"sessionId":"81234","port":"8080","sessionTimeoutCount":30.5}})", true, 0, 0, 0,
         0, 0},
        {"MissingDataReadsEmpty", R"({"opCode":100,"result":0})", true, 0, 0, 0, 0, 0},
        // Never compressed: a compressed "data" is not an object.
        {"CompressedIsNotRead",
         "{\"result\":0,\"c\":1,\"data\":\"" + packedPayload(R"({"sessionId":5})").toLatin1() + "\"}", true, 0,
         0, 0, 0, 0},
    };
    for (const LoginCase &c : cases) {
        SCOPED_TRACE(c.name);
        MarketLoginMessage login(QStringLiteral("t0ken"));
        EXPECT_EQ(login.fromJson(parseJson(c.answer)), c.parsed);
        EXPECT_EQ(login.sessionId, c.sessionId);
        EXPECT_EQ(login.port, c.port);
        EXPECT_EQ(login.loadBalanceInterval, c.loadBalanceInterval);
        EXPECT_EQ(login.sessionTimeoutCount, c.sessionTimeoutCount);
        EXPECT_EQ(login.sessionTimeoutUnit, c.sessionTimeoutUnit);
    }

    // The manager sends a heartbeat every count x unit / 3 milliseconds.
    MarketLoginMessage login(QStringLiteral("t0ken"));
    // Relies on the complete answer staying first in the table: 30 x 1000 / 3 = 10000.
    login.fromJson(parseJson(cases[0].answer));
    EXPECT_EQ(login.sessionTimeoutCount * login.sessionTimeoutUnit / 3, 10000);
}

// The same message reads two answers in a row. The refused one must return false before touching
// the data, so session 7 survives and 9 is not taken. A caller therefore has to look at the return
// value, since a filled sessionId may come from an earlier login.
TEST(MarketSessionMessageTest, RefusedLoginKeepsTheSession)
{
    MarketLoginMessage login(QStringLiteral("t0ken"));
    ASSERT_TRUE(login.fromJson(parseJson(R"({"result":0,"data":{"sessionId":7,"sessionTimeoutCount":30}})")));
    EXPECT_FALSE(login.fromJson(parseJson(R"({"result":4,"message":"token过期","data":{"sessionId":9}})")));
    EXPECT_FALSE(login.parseResult);
    EXPECT_EQ(login.sessionId, 7);
    EXPECT_EQ(login.sessionTimeoutCount, 30);
    EXPECT_EQ(login.token, QStringLiteral("t0ken"));
}

struct HeartbeatCase
{
    const char *name;
    QByteArray answer;
    bool parsed;
    // year, month, day, hour, minute, second, millisecond
    int clock[7];
    qint32 period;
    QString tradingDay;
};

TEST(MarketSessionMessageTest, HeartbeatAnswer)
{
    // The timestamp is split at each "-" and read by position. Missing parts and parts that are no
    // number give 0, an empty part still takes up its place, and an eighth part is ignored. Large
    // numbers keep their low bits: year 70000 becomes 4464, month 300 becomes 300 - 256 = 44, and
    // millisecond 40000 becomes 40000 - 65536 = -25536.
    const HeartbeatCase cases[] = {
        {"Full", R"({"result":0,"data":{"timestamp":"2025-01-02-21-05-09-123","period":2,"tradingDay":"20250103"}})",
         true, {2025, 1, 2, 21, 5, 9, 123}, 2, QStringLiteral("20250103")},
        {"FiveParts", R"({"result":0,"data":{"timestamp":"2025-01-02-21-05"}})", true, {2025, 1, 2, 21, 5, 0, 0}, 0,
         QString()},
        {"NoSeparatorIsTheYear", R"({"result":0,"data":{"timestamp":"2025"}})", true, {2025, 0, 0, 0, 0, 0, 0}, 0,
         QString()},
        {"EmptyPartsKeepTheirPlace", R"({"result":0,"data":{"timestamp":"2025--02-x-05-09-123-77"}})", true,
         {2025, 0, 2, 0, 5, 9, 123}, 0, QString()},
        {"NarrowedByLowBits", R"({"result":0,"data":{"timestamp":"70000-300-2-21-5-9-40000"}})", true,
         {4464, 44, 2, 21, 5, 9, -25536}, 0, QString()},
        {"StrictReadings", R"({"result":0,"data":{"timestamp":20250102,"period":"2","tradingDay":20250103}})", true,
         {0, 0, 0, 0, 0, 0, 0}, 0, QString()},
        {"Refused", R"({"result":1,"data":{"timestamp":"2025-01-02-21-05-09-123","period":2}})", false,
         {0, 0, 0, 0, 0, 0, 0}, 0, QString()},
        {"CompressedIsNotRead",
         "{\"result\":0,\"c\":1,\"data\":\"" + packedPayload(R"({"period":2})").toLatin1() + "\"}", true,
         {0, 0, 0, 0, 0, 0, 0}, 0, QString()},
    };
    for (const HeartbeatCase &c : cases) {
        SCOPED_TRACE(c.name);
        MarketHeartbeatMessage heartbeat(81234);
        EXPECT_EQ(heartbeat.fromJson(parseJson(c.answer)), c.parsed);
        const QuoteServerStatusModel &s = heartbeat.serverStatus;
        // Listed in the order of the timestamp's parts, so that the index in a failure names the
        // part.
        const int clock[7] = {s.year, s.month, s.day, s.hour, s.minute, s.second, s.millisecond};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(clock[i], c.clock[i]) << "part " << i;
        EXPECT_EQ(s.period, c.period);
        EXPECT_EQ(s.tradingDay, c.tradingDay);
    }
}

} // namespace
