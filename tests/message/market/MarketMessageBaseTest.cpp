/*
 * Checks how MarketMessageBase reads the envelope of an answer and writes that of a request, using
 * three small subclasses that keep the payload they are handed. A table of answers goes through
 * fromJson twice, from a Qt tree and after readAnswerText, and must give the same return value,
 * header fields and payload both ways. The payload stands in "data" either as plain JSON or, when
 * "c" marks it, as base64 text of gzipped JSON. The remaining tests cover header defaults, toJson,
 * and the readers readInt and readText, which do not convert between types.
 */
#include "message/market/MarketMessageBase.h"

#include "message/market/HttpCommUtil.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An answer to a request: a non-zero result stops before "data".
class TestAnswerMessage : public MarketMessageBase
{
public:
    QString toString() override { return QStringLiteral("TestAnswerMessage"); }
    // Stays empty unless payloadObject fills it, which is how the table test tells whether a
    // payload came through.
    QJsonObject parsed;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override
    {
        // Relies on fromJson having filled the header fields before it calls this method.
        if (result != 0)
            return false;
        return payloadObject(answer, parsed);
    }
    // Adds a member of its own, so that RequestCarriesTheEnvelope can see it merged with the
    // envelope members.
    void toJsonImpl(QJsonObject &request) override { request.insert("instrumentType", 1); }
};

// A push: parsed whatever result it carries.
class TestPushMessage : public MarketMessageBase
{
public:
    QString toString() override { return QStringLiteral("TestPushMessage"); }
    QJsonObject parsed;

protected:
    // Does not look at result, so a push with result 3 still delivers its payload.
    bool fromJsonImpl(const QJsonObject &answer) override { return payloadObject(answer, parsed); }
    // Adds nothing, which leaves the bare envelope in toJson().
    void toJsonImpl(QJsonObject &) override {}
};

// A push whose payload is an array (the product trade-status pushes).
class TestArrayPushMessage : public MarketMessageBase
{
public:
    QString toString() override { return QStringLiteral("TestArrayPushMessage"); }
    QJsonArray parsed;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override { return payloadArray(answer, parsed); }
    void toJsonImpl(QJsonObject &) override {}
};

// Makes the compressed form of "data": gzip first, then base64. The outcome is plain ASCII without
// quotes or backslashes, so it can be put between JSON quotes as it is.
QString packed(const QByteArray &json)
{
    return QString::fromLatin1(HttpCommUtil::gzipCompress(json).toBase64());
}

// Text that is not a JSON object gives an empty object, not an error; the table test asserts
// against that to catch a mistyped row.
QJsonObject parse(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

const QByteArray quotePayload = R"({"instrumentID":"rb2405","1":3500.5,"13":120334})";

enum class Kind { Answer, Push, ArrayPush };

struct EnvelopeCase
{
    const char *name;
    // Chooses the subclass, and with it whether a failed result stops the parsing and whether an
    // object or an array is expected.
    Kind kind;
    QString json;
    // Expected both as the return value of fromJson and in the field of the same name.
    bool parseResult;
    // The payload innerParseImpl would see; empty when none.
    QByteArray payload;
    // The header fields are checked on failing rows too; a member the answer lacks is expected as
    // 0.
    qint16 opCode;
    qint32 result;
    // Carries the value of "c" itself: the row that sends 2 expects 2, not 1.
    qint8 compressFlag;
};

// Rows cover header conversion, the two forms of "data", and the refusals. Numbers are read
// strictly: "5" and 50.5 give 0. An opCode that fits 32 bits is then cut to 16, so 65586 gives
// 65586 - 65536 = 50.
std::vector<EnvelopeCase> envelopeCases()
{
    // Ends with a comma so that a row can append its own members; it sets neither "result" nor
    // "c".
    const QString header = QStringLiteral(R"("opCode":50,"versionRet":1,"message":"ok",)");
    // An empty payload counts differently by form: plain {} and [] fail, while their compressed
    // forms succeed. Text marked as compressed is not tried as plain JSON when unpacking fails. A
    // repeated key inside the packed text is refused as well. The row with line breaks inserts a
    // backslash and an n, which the JSON reader turns into a newline within the base64 text, and
    // decoding has to pass over it.
    return {
        {"PlainWithoutC", Kind::Answer,
         "{" + header + R"("result":0,"data":)" + QString::fromUtf8(quotePayload) + "}", true,
         quotePayload, 50, 0, 0},
        {"CompressedObject", Kind::Answer,
         "{" + header + R"("result":0,"c":1,"data":")" + packed(quotePayload) + "\"}", true,
         quotePayload, 50, 0, 1},
        {"CompressedWithLineBreaks", Kind::Push,
         "{" + header + R"("c":2,"data":")" + packed(quotePayload).insert(8, "\\n") + "\"}", true,
         quotePayload, 50, 0, 2},
        {"ResultAsStringReadsZero", Kind::Answer,
         "{" + header + R"("result":"5","data":)" + QString::fromUtf8(quotePayload) + "}", true,
         quotePayload, 50, 0, 0},
        {"FractionalOpCodeReadsZero", Kind::Push,
         R"({"opCode":50.5,"result":0,"data":)" + QString::fromUtf8(quotePayload) + "}", true,
         quotePayload, 0, 0, 0},
        {"OpCodeNarrowedTo16Bits", Kind::Push,
         R"({"opCode":65586,"data":)" + QString::fromUtf8(quotePayload) + "}", true,
         quotePayload, 50, 0, 0},
        {"ResultBeyond32BitsReadsZero", Kind::Answer,
         R"({"result":4294967296,"data":)" + QString::fromUtf8(quotePayload) + "}", true,
         quotePayload, 0, 0, 0},
        {"AnswerWithFailureSkipsPayload", Kind::Answer,
         "{" + header + R"("result":3,"data":)" + QString::fromUtf8(quotePayload) + "}", false, {},
         50, 3, 0},
        {"PushWithFailureStillParses", Kind::Push,
         "{" + header + R"("result":3,"data":)" + QString::fromUtf8(quotePayload) + "}", true,
         quotePayload, 50, 3, 0},
        {"PlainTextMarkedCompressed", Kind::Answer,
         "{" + header + R"("result":0,"c":1,"data":")"
             + QString::fromUtf8(quotePayload).replace("\"", "\\\"") + "\"}",
         false, {}, 50, 0, 1},
        {"CompressedButNotAString", Kind::Push,
         R"({"c":1,"data":)" + QString::fromUtf8(quotePayload) + "}", false, {}, 0, 0, 1},
        {"CompressedNothing", Kind::Push, R"({"c":1,"data":""})", false, {}, 0, 0, 1},
        {"CompressedNotJson", Kind::Push, R"({"c":1,"data":")" + packed("not json") + "\"}", false,
         {}, 0, 0, 1},
        {"CompressedRepeatedKey", Kind::Push,
         R"({"c":1,"data":")" + packed(R"({"a":{"x":1},"a":{"x":2}})") + "\"}", false, {}, 0, 0, 1},
        {"CompressedArrayForObjectClass", Kind::Push,
         R"({"c":1,"data":")" + packed("[1,2]") + "\"}", false, {}, 0, 0, 1},
        {"CompressedEmptyObject", Kind::Push, R"({"c":1,"data":")" + packed("{}") + "\"}", true,
         "{}", 0, 0, 1},
        {"PlainEmptyObject", Kind::Push, R"({"data":{}})", false, {}, 0, 0, 0},
        {"MissingData", Kind::Answer, R"({"result":0})", false, {}, 0, 0, 0},
        {"PlainArrayForObjectClass", Kind::Push, R"({"data":[{"a":1}]})", false, {}, 0, 0, 0},
        {"ArrayPush", Kind::ArrayPush, R"({"opCode":59,"data":[{"productCd":"rb"}]})", true,
         R"([{"productCd":"rb"}])", 59, 0, 0},
        {"ArrayPushPlainEmpty", Kind::ArrayPush, R"({"data":[]})", false, {}, 0, 0, 0},
        {"ArrayPushCompressedEmpty", Kind::ArrayPush, R"({"c":1,"data":")" + packed("[]") + "\"}",
         true, "[]", 0, 0, 1},
        {"ArrayPushGetsObject", Kind::ArrayPush, R"({"data":{"a":1}})", false, {}, 0, 0, 0},
        {"KeysAreCaseSensitive", Kind::Answer,
         R"({"OpCode":50,"Result":3,"C":1,"data":)" + QString::fromUtf8(quotePayload) + "}", true,
         quotePayload, 0, 0, 0},
    };
}

class EnvelopeTest : public testing::TestWithParam<EnvelopeCase>
{
};

// Each case read from a tree of Qt's, and from its text as the senders read
// it, where the pass keeps a "data" string aside and an empty string stands
// for it: the same header and payload either way.
TEST_P(EnvelopeTest, HeaderAndPayload)
{
    const EnvelopeCase &c = GetParam();
    // A new message is built for both rounds, so nothing kept by the first can satisfy the checks
    // of the second.
    for (const bool fromText : {false, true}) {
        SCOPED_TRACE(fromText ? "from the text" : "from a tree");
        std::unique_ptr<MarketMessageBase> message;
        QJsonObject parsed;
        QJsonArray parsedArray;
        switch (c.kind) {
        case Kind::Answer:
            message = std::make_unique<TestAnswerMessage>();
            break;
        case Kind::Push:
            message = std::make_unique<TestPushMessage>();
            break;
        case Kind::ArrayPush:
            message = std::make_unique<TestArrayPushMessage>();
            break;
        }
        // In the first round this tree goes straight to fromJson; in the second it is replaced by
        // the one readAnswerText delivers.
        QJsonObject answer = parse(c.json);
        ASSERT_FALSE(answer.isEmpty()) << c.json.toStdString();
        if (fromText) {
            // Has to be called on the same message that later gets fromJson, because the text of
            // "data" is kept in the message and no longer in the tree.
            ASSERT_EQ(message->readAnswerText(c.json.toUtf8(), JsonReader::Budget(), answer),
                      MarketMessageBase::AnswerObject);
            // Concerns string payloads alone; a plain object or array is still in the tree.
            if (answer.value("data").isString()) {
                EXPECT_EQ(answer.value("data").toString(), QString());
            }
        }
        const bool returned = message->fromJson(answer);
        // Stays null when no payload was seen, which differs from a document holding an empty
        // object or array.
        QJsonDocument seen;
        if (c.kind == Kind::ArrayPush) {
            const QJsonArray array = static_cast<TestArrayPushMessage &>(*message).parsed;
            // An empty array counts as seen only if parsing succeeded, as for the compressed "[]".
            // One that was filled despite a failure counts too, so a payload leaking out of a
            // failed parse is noticed.
            if (!array.isEmpty() || returned)
                seen = QJsonDocument(array);
        } else {
            // The casts are unchecked and rely on the switch above having built the class that
            // belongs to this kind.
            const QJsonObject object = c.kind == Kind::Answer ? static_cast<TestAnswerMessage &>(*message).parsed
                                                               : static_cast<TestPushMessage &>(*message).parsed;
            if (!object.isEmpty() || returned)
                seen = QJsonDocument(object);
        }

        EXPECT_EQ(returned, c.parseResult);
        EXPECT_EQ(message->parseResult, c.parseResult);
        EXPECT_EQ(message->opCode, c.opCode);
        EXPECT_EQ(message->result, c.result);
        EXPECT_EQ(message->compressFlag, c.compressFlag);
        // Tests the length of the expected text: "{}" and "[]" are two bytes long and so go to the
        // comparison below.
        if (c.payload.isEmpty()) {
            EXPECT_TRUE(seen.isNull()) << seen.toJson().toStdString();
        } else {
            // Compares parsed documents, so spacing and the order of keys do not matter.
            EXPECT_EQ(seen, QJsonDocument::fromJson(c.payload));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EnvelopeTest, testing::ValuesIn(envelopeCases()),
                         [](const testing::TestParamInfo<EnvelopeCase> &info) {
                             // GoogleTest requires these names to be unique and made of letters,
                             // digits and underscores, which restricts how rows may be named.
                             return info.param.name;
                         });

TEST(MarketMessageBaseTest, HeaderTextsAndDefaults)
{
    TestAnswerMessage fresh;
    EXPECT_EQ(fresh.command, 0);
    EXPECT_EQ(fresh.version, 1);
    EXPECT_EQ(fresh.session, 0);
    // Starts at -1 where the other numbers start at 0 or 1, so an unset status differs from a
    // stored 0.
    EXPECT_EQ(fresh.httpStatus, -1);
    EXPECT_EQ(fresh.opCode, 0);
    EXPECT_EQ(fresh.versionRet, 0);
    EXPECT_EQ(fresh.result, 0);
    EXPECT_TRUE(fresh.message.isEmpty());
    EXPECT_EQ(fresh.compressFlag, 0);
    EXPECT_FALSE(fresh.parseResult);

    // The result of 3 makes fromJsonImpl give up, yet the header texts and numbers remain readable
    // on the message.
    TestAnswerMessage failed;
    failed.fromJson(parse(R"({"opCode":107,"versionRet":2,"result":3,"message":"无权限"})"));
    EXPECT_EQ(failed.versionRet, 2);
    EXPECT_EQ(failed.message, QStringLiteral("无权限"));

    // Neither field is converted: the number 12 does not become text, and the string "1" does not
    // become a number.
    TestAnswerMessage numericMessage;
    numericMessage.fromJson(parse(R"({"message":12,"versionRet":"1"})"));
    EXPECT_TRUE(numericMessage.message.isEmpty());
    EXPECT_EQ(numericMessage.versionRet, 0);
}

TEST(MarketMessageBaseTest, RequestCarriesTheEnvelope)
{
    TestAnswerMessage request;
    request.command = 107;
    request.session = 7;
    const QJsonObject json = request.toJson();
    // Comparing objects makes the order of members irrelevant; version 1 comes from the default,
    // as the test does not set it.
    EXPECT_EQ(json, parse(R"({"command":107,"instrumentType":1,"session":7,"version":1})"));

    TestPushMessage bare;
    // A negative session is written unchanged.
    bare.session = -2;
    EXPECT_EQ(bare.toJson(), parse(R"({"command":0,"session":-2,"version":1})"));
}

TEST(MarketMessageBaseTest, StrictReaders)
{
    // Both ends of the 32-bit range are accepted, and one step above the upper end gives 0 instead
    // of the nearest limit or a wrapped value. The lower limit is written as -2147483647 - 1
    // because 2147483648 does not fit an int literal before the minus sign is applied. Fractions,
    // strings, booleans, null and undefined give 0 too.
    const struct
    {
        QJsonValue value;
        int expected;
    } ints[] = {
        {QJsonValue(42), 42},
        {QJsonValue(-7.0), -7},
        {QJsonValue(2147483647.0), 2147483647},
        {QJsonValue(-2147483648.0), -2147483647 - 1},
        {QJsonValue(2147483648.0), 0},
        {QJsonValue(1.5), 0},
        {QJsonValue(QStringLiteral("5")), 0},
        {QJsonValue(true), 0},
        {QJsonValue(), 0},
        {QJsonValue(QJsonValue::Undefined), 0},
    };
    for (const auto &c : ints)
        EXPECT_EQ(MarketMessageBase::readInt(c.value), c.expected) << c.value.toVariant().toString().toStdString();

    // Text passes through unchanged; a number or an array gives an empty string and not its
    // printed form.
    EXPECT_EQ(MarketMessageBase::readText(QJsonValue(QStringLiteral("rb"))), QStringLiteral("rb"));
    EXPECT_TRUE(MarketMessageBase::readText(QJsonValue(5)).isEmpty());
    EXPECT_TRUE(MarketMessageBase::readText(QJsonValue(QJsonArray{1})).isEmpty());
}

} // namespace
