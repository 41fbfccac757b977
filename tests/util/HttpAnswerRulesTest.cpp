/*
 * Drives HttpAnswerRules by hand, with header lines and byte counts in place of a connection, and
 * checks which refusal comes out and how it is worded. A rules object carries its state from call
 * to call, so each table case starts a new one, while the other tests make several calls on one
 * object to see that state build up. Limits are tried at their exact value and one past it.
 */
#include "util/HttpAnswerRules.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

using Tulvane::Http::HttpAnswerRules;
using Refusal = HttpAnswerRules::Refusal;

namespace {

constexpr qint64 kCap = 1000;

// Feeds the lines (each given without its line break) and returns the first
// refusal.
Refusal feed(HttpAnswerRules &rules, const QByteArrayList &lines)
{
    // Lines after a refusal are not fed, so a case shows the earliest line at which the answer is
    // turned down. An empty entry becomes a bare line break, which ends a header block.
    for (const QByteArray &line : lines) {
        // The break is part of what is passed on, so each line costs two bytes more than its text
        // against the header byte limit.
        const QByteArray sent = line + "\r\n";
        const Refusal refusal = rules.headerLine(sent.constData(), sent.size());
        if (refusal != Refusal::None)
            return refusal;
    }
    return Refusal::None;
}

} // namespace

TEST(HttpAnswerRulesTest, HeadersAreJudgedAsTheyArrive)
{
    struct Case
    {
        const char *name;
        QByteArrayList lines;
        Refusal refusal;
        // A part of the refusal text. An empty string is contained in any text, so with it only
        // the kind of refusal is checked.
        const char *named;
    };
    const QByteArray ok = "HTTP/1.1 200 OK";
    // The encoding and protocol switch cases have no closing blank line: the refusal must come at
    // the offending line itself. The length of nineteen nines is above the largest qint64,
    // 9223372036854775807, so it is refused as an unusable length and not as TooLarge, unlike
    // 1001, which can be read and compared with the cap of 1000.
    const Case cases[] = {
        {"plain answer", {ok, "Content-Length: 12", "Content-Type: text/plain", ""}, Refusal::None, ""},
        {"length at the cap", {ok, "Content-Length: 1000", ""}, Refusal::None, ""},
        {"length beyond the cap", {ok, "Content-Length: 1001", ""}, Refusal::TooLarge, "超过1000字节"},
        {"same length twice", {ok, "Content-Length: 5", "content-length:5", ""}, Refusal::None, ""},
        {"two lengths", {ok, "Content-Length: 5", "Content-Length: 126", ""}, Refusal::LengthConflict, "（5, 126）"},
        {"a list of lengths", {ok, "Content-Length: 5, 126", ""}, Refusal::LengthConflict, "5, 126"},
        {"a signed length", {ok, "Content-Length: +5", ""}, Refusal::LengthConflict, "+5"},
        {"an empty length", {ok, "Content-Length:", ""}, Refusal::LengthConflict, "Content-Length"},
        {"a length past every cap", {ok, "Content-Length: 9999999999999999999", ""}, Refusal::LengthConflict, ""},
        {"gzip", {ok, "Content-Encoding: gzip"}, Refusal::Encoded, "Content-Encoding: gzip"},
        {"identity", {ok, "Content-Encoding:  IDENTITY ", ""}, Refusal::None, ""},
        {"identity then gzip", {ok, "Content-Encoding: identity, gzip"}, Refusal::Encoded, "identity, gzip"},
        {"chunked", {ok, "Transfer-Encoding: Chunked", ""}, Refusal::None, ""},
        {"gzip under chunks", {ok, "Transfer-Encoding: gzip, chunked"}, Refusal::Encoded, "Transfer-Encoding: gzip"},
        // An informational answer's length is its own; the final one's stands.
        {"continue with a length", {"HTTP/1.1 100 Continue", "Content-Length: 7", "", ok, "Content-Length: 5", ""},
         Refusal::None, ""},
        // Interim answers pass; a switch of protocols no request asked for
        // is refused at its status line, before or after them.
        {"processing, then the answer", {"HTTP/1.1 102 Processing", "", "HTTP/1.1 103 Early Hints", "", ok, ""},
         Refusal::None, ""},
        {"switching protocols", {"HTTP/1.1 101 Switching Protocols"}, Refusal::SwitchedProtocols, "101"},
        {"switching after a continue", {"HTTP/1.1 100 Continue", "", "HTTP/1.1 101 Switching Protocols"},
         Refusal::SwitchedProtocols, "101"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswerRules rules(kCap);
        EXPECT_EQ(feed(rules, c.lines), c.refusal);
        EXPECT_EQ(rules.refusal(), c.refusal);
        EXPECT_TRUE(rules.refusalText().contains(QString::fromUtf8(c.named))) << rules.refusalText().toStdString();
        // A text is there exactly when something was refused, so callers may not find a refusal
        // without a reason.
        EXPECT_EQ(rules.refusalText().isEmpty(), c.refusal == Refusal::None);
    }
}

TEST(HttpAnswerRulesTest, OnlyTheFinalAnswersFieldsStay)
{
    HttpAnswerRules rules(kCap);
    // The folded line and the one without a colon are accepted but leave nothing behind: X-Trace
    // stays "a", not "a folded". X-Early goes with the interim answer that carried it.
    ASSERT_EQ(feed(rules, {"HTTP/1.1 100 Continue", "X-Early: 1", "", "HTTP/1.1 404 Not Found", "X-Trace: a",
                           " folded", "no colon", "X-Trace: b", "Content-Length: 3"}),
              Refusal::None);
    // One blank line has already passed, but it closed the 100 block; only the final answer's own
    // blank line completes the headers.
    EXPECT_FALSE(rules.headersDone());
    ASSERT_EQ(feed(rules, {""}), Refusal::None);
    EXPECT_TRUE(rules.headersDone());
    EXPECT_EQ(rules.status(), 404);
    EXPECT_EQ(rules.contentLength(), 3);
    // A list of pairs keeps repeated names and their order of arrival, which a map keyed by name
    // would not.
    const QList<QPair<QByteArray, QByteArray>> expected{{"X-Trace", "a"}, {"X-Trace", "b"}, {"Content-Length", "3"}};
    EXPECT_EQ(rules.headers(), expected);
}

// Every line of the exchange counts, informational answers and trailers
// included; the limits hold at their value and refuse one past it.
TEST(HttpAnswerRulesTest, HeaderLinesAndBytesAreCounted)
{
    struct Case
    {
        const char *name;
        QByteArrayList lines;
        Refusal refusal;
    };
    const QByteArrayList continues = QByteArrayList{"HTTP/1.1 100 Continue", ""};
    QByteArrayList atLineLimit{"HTTP/1.1 200 OK"};
    // The status line already in the list counts, so the loop stops with exactly the permitted
    // number of lines, not one more.
    while (atLineLimit.size() < HttpAnswerRules::maxHeaderLines)
        atLineLimit.append("X-Filler: v");
    QByteArrayList pastLineLimit = atLineLimit;
    pastLineLimit.append("X-Filler: v");
    QByteArrayList manyContinues;
    // Each pass adds two lines and the bound is inclusive, so the total is past the limit whether
    // that is even or odd: a limit of 10 would give 6 passes and 12 lines, one of 11 also 12.
    for (int i = 0; i <= HttpAnswerRules::maxHeaderLines / 2; ++i)
        manyContinues += continues;
    // Each line with its break: a status line of 17 bytes, then "X:", the
    // filler and the break.
    const qint64 fill = HttpAnswerRules::maxHeaderBytes - 17 - 4;
    // The sum is 17 + 2 + fill + 2, which is maxHeaderBytes exactly; the next list has one filler
    // byte more.
    const QByteArrayList atByteLimit{"HTTP/1.1 200 OK", "X:" + QByteArray(int(fill), 'a')};
    const QByteArrayList pastByteLimit{"HTTP/1.1 200 OK", "X:" + QByteArray(int(fill) + 1, 'a')};
    // No list built to stand at a limit ends with a blank line, since that would itself add a line
    // and two bytes and push it over.
    const Case cases[] = {
        {"lines at the limit", atLineLimit, Refusal::None},
        {"one line more", pastLineLimit, Refusal::TooManyHeaderLines},
        {"continues past the limit", manyContinues, Refusal::TooManyHeaderLines},
        {"bytes at the limit", atByteLimit, Refusal::None},
        {"one byte more", pastByteLimit, Refusal::HeadersTooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpAnswerRules rules(kCap);
        EXPECT_EQ(feed(rules, c.lines), c.refusal);
    }
}

TEST(HttpAnswerRulesTest, BodyAndFramingAreCapped)
{
    HttpAnswerRules rules(kCap);
    // Calls add up: 600 and 400 reach the cap of 1000 and pass, so a single further byte is
    // refused.
    EXPECT_EQ(rules.bodyBytes(600), Refusal::None);
    EXPECT_EQ(rules.bodyBytes(400), Refusal::None);
    EXPECT_EQ(rules.bodyDelivered(), kCap);
    EXPECT_EQ(rules.bodyBytes(1), Refusal::TooLarge);
    EXPECT_EQ(rules.refusalText(), QStringLiteral("超过1000字节"));

    // Framing may come to the body and the allowance, not a byte more.
    HttpAnswerRules framed(kCap);
    ASSERT_EQ(framed.bodyBytes(100), Refusal::None);
    // Of these bytes 100 are the body itself; the other 100 and the fixed allowance are the most
    // that framing may take for a body of that size.
    EXPECT_EQ(framed.streamBytes(100 + 100 + HttpAnswerRules::framingAllowanceBytes), Refusal::None);
    EXPECT_EQ(framed.streamBytes(100 + 100 + HttpAnswerRules::framingAllowanceBytes + 1), Refusal::FramingTooLarge);

    // The length given to headerLineTooLong is the one quoted in the text. The body count that
    // follows would be TooLarge on a new object, yet the earlier refusal is returned.
    HttpAnswerRules cut(kCap);
    EXPECT_EQ(cut.headerLineTooLong(102400), Refusal::HeaderLineTooLong);
    EXPECT_EQ(cut.refusalText(), QStringLiteral("应答头的一行超过102400字节"));
    // The first refusal stays.
    EXPECT_EQ(cut.bodyBytes(kCap + 1), Refusal::HeaderLineTooLong);
}
