/*
 * Checks that decoding a market push frame straight from its text gives the same outcome as
 * building the frame's JSON tree first and reading that. A table of member lists is turned into
 * several texts per frame, and each text goes through both readings with one decoder kept across
 * the frames, so that anything left over from one frame would show in the next. Two readings that
 * were wrong in the same way would still agree, so the last test also names the values a message
 * must hold. There the order is decode first, then the op code and the message taken from the
 * decoder.
 */
#include "message/market/MarketHeartbeatMessage.h"
#include "message/market/MarketPushKlineMessageBase.h"
#include "message/market/PushFrameDecoder.h"

#include "PushFrame.h"
#include "support/LogCapture.h"
#include "support/PushFrameOutcome.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using PushFrameOutcome::Outcome;

const JsonReader::Budget &frameBudget()
{
    // Built on the first call and kept for the whole run, so the reference handed out stays valid.
    // Both readings take this same budget; with different ones, a refusal for size could look like
    // a difference between the readings.
    static const JsonReader::Budget budget = PushFrameDecoder::budgetOf(16 * 1024 * 1024);
    return budget;
}

// A frame's own members, written in the order given.
using Members = std::vector<std::pair<QByteArray, QByteArray>>;

// Names and values are pasted in as raw JSON, so a string value must bring its own quotes and
// escapes. That lets a case hold what a QJsonObject cannot keep: a chosen order, a name given
// twice, or a number spelled "51.0".
QByteArray frameOf(const Members &members)
{
    QByteArray text = "{";
    // The text starts as "{", so its size is 1 only before the first member, and the comma goes in
    // from the second on: opCode 51 and c 1 give {"opCode":51,"c":1}.
    for (const auto &member : members)
        text += (text.size() > 1 ? ",\"" : "\"") + member.first + "\":" + member.second;
    return text + "}";
}

// The frame as the server writes it (its code first), with its members the
// other way round ("data" before "opCode", as Qt writes them), and with its
// payload compressed (when it has a payload to compress).
std::vector<QByteArray> formsOf(Members members)
{
    std::vector<QByteArray> forms{frameOf(members)};
    // Copied before the loop below changes the members, so this form still has the payload
    // uncompressed.
    Members reversed(members.rbegin(), members.rend());
    forms.push_back(frameOf(reversed));
    for (auto &member : members) {
        // A payload that is already a string, such as one a case has packed itself, is left alone;
        // such a frame has only the two forms above.
        if (member.first != "data" || member.second.startsWith('"'))
            continue;
        // Base64 text holds no quote or backslash, so it can be put between quotes without
        // escaping.
        member.second = "\"" + packedPayload(member.second).toLatin1() + "\"";
        members.push_back({"c", "1"});
        forms.push_back(frameOf(members));
        // "c" was added last, so the form before this one gives it after "data", and this one
        // gives it first. The decoder thus meets the payload both before and after it is told that
        // it is compressed.
        forms.push_back(frameOf(Members(members.rbegin(), members.rend())));
        // Needed for more than speed: the push_back above may move the vector's storage, which
        // leaves the loop's iterators and `member` dangling.
        break;
    }
    return forms;
}

// "data" comes last here, so the reversed form starts with it and the payload is met before the op
// code that says how to read it.
Members push(int opCode, const QByteArray &data)
{
    return {{"opCode", QByteArray::number(opCode)}, {"versionRet", "1"}, {"result", "0"}, {"message", "\"ok\""},
            {"data", data}};
}

// The close is passed as text so that a case can choose its exact spelling, such as "-0" or
// "1e39". The minute is what tells one bar from another in the checks.
QByteArray bar(int minute, const QByteArray &close)
{
    return R"({"kLineType":1,"customValue":3,"year":2025,"month":1,"day":2,"hour":21,"minute":)"
           + QByteArray::number(minute) + R"(,"second":0,"high":3570.5,"open":3560,"low":3555,"close":)" + close
           + R"(,"settlement":3561.25,"volume":1520,"turnover":54123456.5,"oi":1203456.9,"endDate":20250102,)"
             R"("endTime":210600})";
}

QByteArray klines(const QByteArray &byKey)
{
    return R"({"instrumentID":"CL2501","exchangeID":"NYMEX","type":"k","klines":)" + byKey + "}";
}

// Every shape of every frame the message classes' tests read, and what
// servers might send beside: each read in one pass must come to what its
// tree comes to.
std::vector<Members> cases()
{
    // A case needs no expected value, since the tree reading supplies it; a new frame is added by
    // its members alone. Beside well-formed pushes the list has values of the wrong type, names
    // repeated at a deeper level ("dealDetail" inside "more") and numbers past an integer's range:
    // second 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits. One packed payload unpacks
    // to 110001 zeros, about 220 KB from a short text.
    std::vector<Members> all = {
        push(51, klines("{\"1\":[" + bar(1, "3561") + "," + bar(2, "3562") + "],\"5\":[" + bar(5, "3565") + "]}")),
        push(51, klines("{\"5\":[" + bar(5, "3565") + "],\"10\":[" + bar(10, "3570") + "]}")),
        push(51, klines("{\"5\":[" + bar(5, "3565") + "],\"1\":7,\"10\":[" + bar(10, "3570") + "]}")),
        push(51, klines("{\"1\":" + bar(1, "3561") + ",\"5\":[" + bar(5, "3565") + "]}")),
        push(51, klines("{\"1\":[7,\"x\"," + bar(3, "3563") + ",null,[" + bar(4, "1") + "]]}")),
        push(51, klines("{\"1\":[" + bar(1, "1e39") + "," + bar(2, "-0") + "," + bar(3, "4.9e-324") + "]}")),
        push(51, klines("{}")),
        push(51, klines("[" + bar(1, "3561") + "]")),
        push(51, klines("{\"\xEF\xBB\xBF" "1\":[" + bar(1, "1") + "],\"1\":[" + bar(2, "2") + "]}")),
        push(51, klines("{\"a\\u0062\":[" + bar(1, "1") + "],\"\xF0\x9F\x98\x80\":[" + bar(2, "2") + "],\"\xEE\x80\x80\":[]}")),
        push(51, R"({"instrumentID":"CL2501","klines":{"1":[{"year":"2025","month":"1","high":"3570.5","volume":"1520",)"
                 R"("oi":"12.5","open":true,"low":false,"close":null,"settlement":[1],"turnover":{},"endDate":" 7 ",)"
                 R"("endTime":2024.5,"hour":-2.5,"minute":70000,"second":4294967297,"day":"nan","kLineType":1e300}]}})"),
        push(51, R"({"instrumentID":5,"exchangeID":null,"type":[]})"),
        push(51, "{}"),
        push(51, "[]"),
        push(51, "\"text\""),
        push(51, "null"),
        push(51, "7"),
        push(52, R"({"instrumentID":"rb2510","type":"d","dealDetail":{"instrumentID":"rb2510","natureDate":20250102,)"
                 R"("tradingTime":93005,"oi":1203456,"property":3,"tradingPrice":3561.5,"volume":12}})"),
        push(52, R"({"instrumentID":"rb2510","dealDetail":{"instrumentID":2510,"tradingTime":"210509","property":"1",)"
                 R"("tradingPrice":"3561.5","volume":11.5,"oi":-0.0,"natureDate":true}})"),
        push(52, R"({"dealDetail":{"instrumentID":1e21,"tradingTime":240000,"property":7,"tradingPrice":-0}})"),
        push(52, R"({"dealDetail":{"instrumentID":0.1,"tradingTime":-5,"property":-1,"volume":1e400}})"),
        push(52, R"({"instrumentID":"rb2510","dealDetail":null})"),
        push(52, R"({"instrumentID":"rb2510","dealDetail":[{"volume":3}],"more":{"dealDetail":{"volume":4}}})"),
        push(59, R"({"instrumentID":"rb2510","type":"s","clearFlag":true})"),
        push(59, R"({"instrumentID":"rb2510","clearFlag":1})"),
        push(59, R"({"instrumentID":"rb2510","clearFlag":"true","nested":{"clearFlag":true}})"),
        push(60, R"([{"productCd":"a","tradeStatus":10},{"productCd":"b","tradeStatus":30},{"productCd":"c",)"
                 R"("tradeStatus":20},{"productCd":"d","tradeStatus":25},{"productCd":"e","tradeStatus":40},)"
                 R"({"productCd":"f","tradeStatus":0},{"productCd":"g","tradeStatus":90},{"productCd":"h",)"
                 R"("tradeStatus":15},{"productCd":"i","tradeStatus":"20"},{"productCd":"j"},7,[{"productCd":"k"}],)"
                 R"({"productCd":"AU","exchangeID":"SHFE","tradeStatus":20.5},{"productCd":"CU","tradeStatus":20.0}])"),
        push(60, R"({"productCd":"AU","tradeStatus":20})"),
        push(60, "[]"),
        {{"opCode", "100"}, {"result", "0"},
         {"data", R"({"sessionId":81234,"port":70000,"loadBalanceInterval":60,"sessionTimeoutCount":30,)"
                  R"("sessionTimeoutUnit":1000})"}},
        {{"opCode", "100"}, {"result", "0"}, {"data", R"({"sessionId":"81234","port":"8080","sessionTimeoutCount":30.5})"}},
        {{"opCode", "100"}, {"result", "4"}, {"message", "\"token过期\""}, {"data", R"({"sessionId":9})"}},
        {{"opCode", "100"}, {"result", "0"}, {"data", R"([{"sessionId":9}])"}},
        {{"opCode", "100"}, {"result", "0"}},
        {{"opCode", "120"}, {"result", "0"},
         {"data", R"({"timestamp":"2025-01-02-21-05-09-123","period":2,"tradingDay":"20250103"})"}},
        {{"opCode", "120"}, {"result", "0"}, {"data", R"({"timestamp":"70000-300-2-21-5-9-40000","period":"2"})"}},
        {{"opCode", "120"}, {"result", "1"}, {"data", R"({"timestamp":"2025-01-02-21-05-09-123","period":2})"}},
        {{"opCode", "200"}},
        {{"opCode", "200"}, {"result", "5"}, {"c", "1"}, {"data", "\"garbage\""}},
        push(50, R"({"instrumentID":"rb2510","date":"20250102","time":"21:05:09","quote":{"5":3561.5,"11":120}})"),
        push(99, R"({"instrumentID":"rb2510"})"),
        // The header read strictly, whatever "data" holds.
        {{"opCode", "51.0"}, {"versionRet", "\"1\""}, {"result", "2.5"}, {"message", "7"},
         {"data", klines("{\"1\":[" + bar(1, "1") + "]}")}},
        {{"opCode", "51.5"}, {"data", klines("{}")}},
        {{"opCode", "\"51\""}, {"data", klines("{}")}},
        {{"opCode", "{}"}, {"data", klines("{}")}},
        {{"opCode", "51"}, {"c", "256"}, {"data", klines("{\"1\":[" + bar(1, "1") + "]}")}},
        {{"opCode", "51"}, {"c", "1"}, {"data", klines("{}")}},
        {{"opCode", "51"}, {"c", "1"}, {"data", "null"}},
        {{"opCode", "51"}, {"c", "1"}, {"data", "5"}},
        {{"opCode", "51"}, {"c", "1"}},
        {{"opCode", "52"}, {"c", "1"}, {"data", "\"\""}},
        {{"opCode", "52"}, {"c", "1"}, {"data", "\"!!!!\""}},
        {{"opCode", "52"}, {"c", "1"}, {"data", "\"" + packedPayload("5").toLatin1() + "\""}},
        {{"opCode", "52"}, {"c", "1"}, {"data", "\"" + packedPayload("[1]").toLatin1() + "\""}},
        {{"opCode", "52"}, {"c", "1"}, {"data", "\"" + packedPayload("{\"a\":1,\"a\":2}").toLatin1() + "\""}},
        {{"opCode", "52"}, {"c", "1"}, {"data", "\"" + packedPayload("{\"a\":").toLatin1() + "\""}},
        {{"opCode", "52"}, {"c", "1"},
         {"data", "\"" + packedPayload("{\"a\":[" + QByteArray("0,").repeated(110000) + "0]}").toLatin1() + "\""}},
        {{"opCode", "59"}, {"data", R"({"instrumentID":"rb2510"})"}, {"message", "\"\xEF\xBB\xBFok\""}},
        {{"opCode", "51"}, {"data", klines("{}")}, {"data\\u0000", "1"}},
    };
    return all;
}

// The frames read in one pass and as their trees, by a domestic and an
// overseas decoder that live from frame to frame as a connection's do.
TEST(PushFrameDecoderTest, ComesToWhatItsTreeComesTo)
{
    for (const bool outer : {false, true}) {
        // The flag must match the one given to throughTree below, or a domestic reading would be
        // compared with an overseas one.
        PushFrameDecoder decoder = PushFrameOutcome::decoderOf(frameBudget(), outer);
        for (const Members &members : cases()) {
            for (const QByteArray &frame : formsOf(members)) {
                // Only the first 300 bytes go into a failure's trace. gtest copies them at once,
                // so the temporary may go at the end of the statement.
                SCOPED_TRACE(frame.left(300).constData());
                const Outcome expected = PushFrameOutcome::throughTree(frame, frameBudget(), outer);
                EXPECT_EQ(PushFrameOutcome::inOnePass(decoder, frame), expected);
            }
        }
    }
}

TEST(PushFrameDecoderTest, TextsThatAreNoFrameAreRefusedAsTheirTreesAre)
{
    // Besides empty text and bare values, these include text after a complete object, a name given
    // twice at the top or inside "data", and an object cut off midway. One decoder takes them all,
    // so each refusal is followed by another text on the same decoder.
    const QByteArray texts[] = {
        "", "not json!", "5", "\"text\"", R"({"opCode":51,"data":{}})" " x", R"({"opCode":51,"data":{"a":1,"a":2}})",
        R"({"opCode":51,"opCode":52})", R"([{"opCode":51}])", "[]", R"({"opCode":51,"data":{"klines":)",
    };
    PushFrameDecoder decoder = PushFrameOutcome::decoderOf(frameBudget(), false);
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.constData());
        EXPECT_EQ(PushFrameOutcome::inOnePass(decoder, text), PushFrameOutcome::throughTree(text, frameBudget(), false));
    }
    JsonReader::Budget small = frameBudget();
    // The frame has 25 plain values: 4 in the header, 3 strings beside the klines and 18 in the
    // bar. That is past 20 before an object or array is counted.
    small.items = 20;
    PushFrameDecoder budgeted = PushFrameOutcome::decoderOf(small, false);
    const QByteArray frame = frameOf(push(51, klines("{\"1\":[" + bar(1, "1") + "]}")));
    // The result is named for both readings, because two that both ignored the budget would still
    // agree with each other.
    EXPECT_EQ(budgeted.decode(frame), PushFrameDecoder::OverBudget);
    EXPECT_EQ(PushFrameOutcome::throughTree(frame, small, false).result, PushFrameDecoder::OverBudget);
}

// What the pushes read, named: the tree's reading is the same (above).
TEST(PushFrameDecoderTest, ReadsEachPushIntoItsMessage)
{
    PushFrameDecoder decoder = PushFrameOutcome::decoderOf(frameBudget(), true);
    for (const QByteArray &frame :
         formsOf(push(51, klines("{\"5\":[" + bar(5, "3565") + "],\"10\":[" + bar(10, "3570") + "," + bar(11, "1e39")
                                 + "]}")))) {
        SCOPED_TRACE(frame.constData());
        // A new capture for each form, so the count of 1 below is for this frame alone.
        LogCapture log;
        ASSERT_EQ(decoder.decode(frame), PushFrameDecoder::Decoded);
        EXPECT_EQ(decoder.opCode(), 51);
        // The message now belongs to this pointer; `kline` below only borrows it. The cast gives
        // null for another class, hence the ASSERT before its first use.
        const std::unique_ptr<MarketMessageBase> message = decoder.takeMessage();
        const auto *kline = qobject_cast<const MarketPushKlineMessageBase *>(message.get());
        ASSERT_TRUE(kline);
        EXPECT_TRUE(kline->parseResult);
        EXPECT_EQ(kline->message, "ok");
        EXPECT_EQ(kline->instrumentID, "CL2501.NYMEX");
        // Three bars go in and one comes out: the "5" list is not taken, and minute 11 is dropped
        // because its close of 1e39 is past the largest float, about 3.4e38. The log names it as
        // the second bar, counted within the "10" list.
        ASSERT_EQ(kline->klines.size(), 1);
        EXPECT_EQ(kline->klines[0].minute, 10);
        EXPECT_EQ(log.count(QStringLiteral("K线推送的第2根K线的close超出浮点数所能表示的范围，已丢弃该K线")), 1);
    }
    // Decoded says that the frame was read, not that the server reported success: result 1 still
    // yields a message, with parseResult false. The period of 2 in the payload must not reach it,
    // so it stays 0.
    for (const QByteArray &frame : formsOf({{"opCode", "120"}, {"result", "1"}, {"data", R"({"period":2})"}})) {
        ASSERT_EQ(decoder.decode(frame), PushFrameDecoder::Decoded);
        const std::unique_ptr<MarketMessageBase> message = decoder.takeMessage();
        EXPECT_FALSE(message->parseResult);
        EXPECT_EQ(message->result, 1);
        EXPECT_EQ(static_cast<const MarketHeartbeatMessage &>(*message).serverStatus.period, 0);
    }
}

} // namespace
