#include "util/JsonReader.h"
#include "util/JsonTreeBuilder.h"

#include "support/CaseName.h"
#include "support/CollidingKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The text in a buffer of exactly its size, nothing after it: under
// AddressSanitizer a read past its end is a report.
class ExactText
{
public:
    explicit ExactText(const QByteArray &text)
        : m_bytes(new char[std::size_t(text.size())])
        , m_size(std::size_t(text.size()))
    {
        std::memcpy(m_bytes.get(), text.constData(), m_size);
    }

    JsonReader::Result read(const JsonReader::Budget &budget, JsonReader::Sink &sink) const
    {
        return JsonReader::ofThisThread().read(m_bytes.get(), m_size, budget, sink);
    }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size;
};

JsonReader::Result readText(const QByteArray &text, const JsonReader::Budget &budget = JsonReader::Budget())
{
    JsonReader::Sink sink;
    return ExactText(text).read(budget, sink);
}

struct Case
{
    const char *text;
    JsonReader::Result expected;
};

const Case kCases[] = {
    // Plain objects and arrays.
    {R"({"a":1,"b":2})", JsonReader::Read},
    {R"({"a":1,"a":2})", JsonReader::RepeatedKey},
    {R"({})", JsonReader::Read},
    {R"([])", JsonReader::Read},
    {" \r\n\t{ \"a\" : [ 1 , 2 ] } \n", JsonReader::Read},
    {"\xEF\xBB\xBF{\"a\":1}", JsonReader::Read},
    // Repeats whose value is an object or an array: what Qt's parser leaks on.
    {R"({"data":{"x":1},"data":{"x":2}})", JsonReader::RepeatedKey},
    {R"({"data":[1],"opCode":50,"data":[2]})", JsonReader::RepeatedKey},
    // Nested objects and arrays of objects.
    {R"({"data":{"list":[{"id":"a","v":1},{"id":"b","v":2}]}})", JsonReader::Read},
    {R"({"data":{"list":[{"id":"a","v":1},{"id":"b","id":"c"}]}})", JsonReader::RepeatedKey},
    {R"([[{"k":1}],[{"k":2,"j":{"k":3,"k":4}}]])", JsonReader::RepeatedKey},
    {R"({"a":{"a":{"a":{}}},"b":[{"a":1},{"a":2}]})", JsonReader::Read},
    // The same key in different objects, before and after a nested one.
    {R"({"a":1,"n":{"a":2,"b":3},"b":4})", JsonReader::Read},
    {R"({"a":1,"n":{"b":3},"a":4})", JsonReader::RepeatedKey},
    // Keys compare after unescaping, as UTF-16 text.
    {R"({"a":1,"\u0061":2})", JsonReader::RepeatedKey},
    {R"({"\u0041":1,"\u0061":2})", JsonReader::Read},
    {"{\"\xC3\xA9\":1,\"\\u00e9\":2}", JsonReader::RepeatedKey},
    {"{\"\xF0\x9F\x98\x80\":1,\"\\ud83d\\ude00\":2}", JsonReader::RepeatedKey},
    {R"({"a\"b":1,"a\u0022b":2})", JsonReader::RepeatedKey},
    {R"({"a\\":1,"a\/":2,"a/":3})", JsonReader::RepeatedKey},
    {R"({"ab":1,"a":2,"b":3})", JsonReader::Read},
    // Escapes and quotes inside values do not end the string early.
    {R"({"a":"x\"}","b":"\\","c":"\u005C"})", JsonReader::Read},
    // ... nor does a long value, wherever its escapes fall.
    {R"({"a":"0123456\\","b":"0123456789abcde\"x"})", JsonReader::Read},
    // Scalars.
    {R"({"n":-0.5e+10,"z":0,"t":true,"f":false,"u":null})", JsonReader::Read},
    // Not well-formed enough to scan.
    {"", JsonReader::Malformed},
    {"   ", JsonReader::Malformed},
    {R"({"a":1)", JsonReader::Malformed},
    {R"({"a":1,})", JsonReader::Malformed},
    {R"([1,2,])", JsonReader::Malformed},
    {R"({"a" 1})", JsonReader::Malformed},
    {R"({a:1})", JsonReader::Malformed},
    {R"({"a":01})", JsonReader::Malformed},
    {R"({"a":1.})", JsonReader::Malformed},
    {R"({"a":-})", JsonReader::Malformed},
    {R"({"a":tru})", JsonReader::Malformed},
    {R"({"a":"\x"})", JsonReader::Malformed},
    {R"({"a":"\u12"})", JsonReader::Malformed},
    {"{\"a\":\"line\nbreak\"}", JsonReader::Malformed},
    {R"({"a":"0123456789abcdef\x"})", JsonReader::Malformed},
    {"{\"a\":\"0123456789abcdef\tx\"}", JsonReader::Malformed},
    {"{\"\xC3\":1}", JsonReader::Malformed},
    {"{\"\xED\xA0\x80\":1}", JsonReader::Malformed},
    {R"({"a":1}x)", JsonReader::Malformed},
    {R"({"a":1}{"a":1})", JsonReader::Malformed},
    {R"([1}])", JsonReader::Malformed},
    {R"({"a":"unterminated)", JsonReader::Malformed},
    {"{\"a\":\"x\"}/*c*/", JsonReader::Malformed},
    {"// c\n{}", JsonReader::Malformed},
    // A lone surrogate escape is no text, a leading or a trailing one.
    {R"({"a":"\ud800"})", JsonReader::Malformed},
    {R"({"a":"\ud800x"})", JsonReader::Malformed},
    {R"({"a":"\udc00"})", JsonReader::Malformed},
    {R"({"a":"\ud800\ud800"})", JsonReader::Malformed},
    {R"({"a":"\ud800\udc00","b":"\udbff\udfff"})", JsonReader::Read},
    // A NUL character written as an escape is text.
    {R"({"a\u0000":"b\u0000c"})", JsonReader::Read},
    // A byte order mark only before the value, and once.
    {"\xEF\xBB\xBF", JsonReader::Malformed},
    {"\xEF\xBB\xBF\xEF\xBB\xBF{}", JsonReader::Malformed},
    {" \xEF\xBB\xBF{}", JsonReader::Malformed},
    {"{}\xEF\xBB\xBF", JsonReader::Malformed},
    // Numbers beyond a double, as Qt's parser has them; 0 is 0 whatever its
    // exponent, as long as the exponent is a 32-bit number.
    {R"({"a":1e400})", JsonReader::Malformed},
    {R"({"a":-1e400})", JsonReader::Malformed},
    {R"({"a":1e-400})", JsonReader::Malformed},
    {R"({"a":1.8e308})", JsonReader::Malformed},
    {R"({"a":0e-400,"b":0e400,"c":1.7976931348623157e308})", JsonReader::Read},
    {R"({"a":0e99999999999})", JsonReader::Malformed},
};

} // namespace

TEST(JsonReaderTest, FindsRepeatedKeysInAnyObject)
{
    for (const Case &c : kCases) {
        EXPECT_EQ(readText(QByteArray(c.text)), c.expected) << c.text;
        JsonReader::Sink sink;
        EXPECT_EQ(JsonReader::ofThisThread().read(QByteArray(c.text), JsonReader::Budget(), sink), c.expected);
    }
}

// A NUL byte inside the text is no end of it.
TEST(JsonReaderTest, TextAfterANulByteIsMalformed)
{
    EXPECT_EQ(readText(QByteArray("{\"a\":1}\0{", 9)), JsonReader::Malformed);
    EXPECT_EQ(readText(QByteArray("{\"a\":1}  \0", 10)), JsonReader::Malformed);
    EXPECT_EQ(readText(QByteArray("{\"a\":\"x\0y\"}", 11)), JsonReader::Malformed);
}

// What the reader takes, Qt's parser reads, and the tree built from the
// pass is the tree Qt's parser builds: integers kept as integers, every other
// number as the nearest double, members found by their keys. (Qt is laxer
// in places - "1.", unknown escapes, raw control characters - which the
// reader refuses.)
TEST(JsonReaderTest, ReadsTheTreeQtReads)
{
    std::vector<QByteArray> texts;
    for (const Case &c : kCases) {
        if (c.expected == JsonReader::Read)
            texts.emplace_back(c.text);
    }
    // (Qt's public types carry a whole number through a double: one beyond
    // 2^53 that no double writes exactly may differ from the integer Qt's
    // parser keeps in its last digits. No reading of ours takes an integer
    // beyond 32 bits.)
    texts.emplace_back("[1,1.0,-0,-0.0,1e2,9007199254740992,9223372036854774784,9223372036854775808,"
                       "-9223372036854775808,-9223372036854775809,0.1,123456789012345678901234567890]");
    texts.emplace_back("{\"z\":[{\"b\":{},\"a\":[[],{\"\":null}]}],\"\xC3\xA9\":\"\xE8\x9E\xBA\",\"\\u00e8\":\"\\n\","
                       "\"10\":1,\"5\":2,\"\xEF\xBF\xBF\":5}");
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.constData());
        QJsonParseError error;
        const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError);
        QJsonDocument read;
        EXPECT_EQ(JsonReader::readDocument(text, read), JsonReader::DocumentParsed);
        EXPECT_EQ(read, qt);
        EXPECT_EQ(read.toJson(QJsonDocument::Compact), qt.toJson(QJsonDocument::Compact));
        if (read.isObject()) {
            const QJsonObject object = read.object();
            for (auto member = object.begin(); member != object.end(); ++member)
                EXPECT_EQ(object.value(member.key()), member.value()) << member.key().toStdString();
        }
    }
    // A root that is neither an object nor an array is no document.
    QJsonDocument document;
    EXPECT_EQ(JsonReader::readDocument("5", document), JsonReader::DocumentMalformed);
    EXPECT_EQ(JsonReader::readDocument("\"x\"", document), JsonReader::DocumentMalformed);
}

// An object's members lie in the order QJsonObject looks keys up in, UTF-16
// code units, which is not the order of UTF-8 bytes for the characters
// beyond U+FFFF and those from U+E000 on: every member is found.
TEST(JsonReaderTest, KeysAreInTheOrderQtLooksThemUpIn)
{
    const QByteArray keys[] = {"",
                               "a",
                               "ab",
                               "b",
                               "\xC3\xA9",
                               "\xED\x9F\xBF",
                               "\xEE\x80\x80",
                               "\xEF\xBF\xBF",
                               "\xF0\x90\x80\x80",
                               "\xF0\x9F\x98\x80",
                               "\xF4\x8F\xBF\xBF",
                               "a\xEE\x80\x80",
                               "a\xF0\x9F\x98\x80"};
    QByteArray text = "{";
    for (const QByteArray &a : keys) {
        text += "\"" + a + "\":\"" + a + "\",";
        for (const QByteArray &b : keys) {
            EXPECT_EQ(JsonTreeBuilder::keyBefore(a.toStdString(), b.toStdString()),
                      QString::fromUtf8(a) < QString::fromUtf8(b))
                << a.toHex().constData() << " " << b.toHex().constData();
        }
    }
    text.chop(1);
    text += "}";
    QJsonDocument document;
    ASSERT_EQ(JsonReader::readDocument(text, document), JsonReader::DocumentParsed);
    const QJsonObject object = document.object();
    EXPECT_EQ(object.size(), int(std::size(keys)));
    for (const QByteArray &key : keys)
        EXPECT_EQ(object.value(QString::fromUtf8(key)).toString(), QString::fromUtf8(key)) << key.toHex().constData();
}

// A byte order mark at the start of a key or a string is a character of it,
// as escaped ("\uFEFF") it is for Qt's parser too, which drops it written
// as it is: there "\uFEFFquote" would be the key "quote", beside another
// "quote" the repeated-key check took for a key of its own.
TEST(JsonReaderTest, AByteOrderMarkInATextIsText)
{
    const QString mark(QChar(0xFEFF));
    QJsonDocument document;
    ASSERT_EQ(JsonReader::readDocument("{\"\xEF\xBB\xBFquote\":\"\xEF\xBB\xBFx\",\"quote\":[\"\xEF\xBB\xBF\xEF\xBB\xBF\",\"\xEF\xBB\xBF\"]}",
                                       document),
              JsonReader::DocumentParsed);
    const QJsonObject object = document.object();
    EXPECT_EQ(object.size(), 2);
    EXPECT_EQ(object.value(mark + "quote").toString(), mark + "x");
    EXPECT_EQ(object.value("quote").toArray(), (QJsonArray{mark + mark, mark}));
    EXPECT_EQ(JsonReader::textOf("\xEF\xBB\xBF"), mark);
    EXPECT_EQ(JsonReader::textOf("a\xEF\xBB\xBF"), "a" + mark);
}

// The values a pass hands on.
class NumbersKept : public JsonReader::Sink
{
public:
    bool number(double value) override
    {
        values.push_back(value);
        return true;
    }
    std::vector<double> values;
};

// Numbers keep the value Qt's parser gives them, to the last bit: the nearest
// double, whether the pass takes the parser's own value or reads the text
// again, at every length and place of the point, with and without an
// exponent, around 2^53, beyond 15 digits and around the bounds within which
// the parser's value is taken (1e-7, 1e15, 16 bytes, powers of ten beyond
// 1e22).
TEST(JsonReaderTest, NumbersAreTheNearestDouble)
{
    std::vector<std::string> texts = {"0", "-0", "0.0", "-0.0", "9007199254740991", "9007199254740993",
                                      "999999999999999", "9999999999999999", "0.000000000000001", "0.0000000000000001",
                                      "123456789012345.6", "1.23456789012345", "3561.5", "-7.25", "0.1", "0.3",
                                      "3e23", "9e22", "1e-7", "9.99999999999e-8", "1.00000000001e-7", "999999999999999e-22",
                                      "0.00000009999999", "999999999999999.9", "99999999999999.9", "1e15", "1.7e308",
                                      "123456789012345e-29", "18446744073709551616",
                                      "-9223372036854775808", "1E+2", "2.5e+0"};
    quint64 random = 88172645463325252ull;
    for (int n = 0; n < 200000; ++n) {
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        std::string digits = std::to_string(random % 10000000000000000000ull).substr(0, 1 + random % 17);
        const std::size_t point = (random >> 40) % (digits.size() + 1);
        if (point < digits.size())
            digits.insert(point == 0 ? 0 : point, point == 0 ? "0." : ".");
        if (((random >> 50) & 3) == 0)
            digits += "e" + std::to_string(int((random >> 20) % 61) - 30);
        texts.push_back(((random >> 60) & 1) ? "-" + digits : digits);
    }
    QByteArray array = "[";
    for (const std::string &text : texts)
        array += QByteArray::fromStdString(text) + ",";
    array[array.size() - 1] = ']';
    NumbersKept kept;
    ASSERT_EQ(JsonReader::ofThisThread().read(array, JsonReader::Budget(), kept), JsonReader::Read);
    ASSERT_EQ(kept.values.size(), texts.size());
    for (std::size_t n = 0; n < texts.size(); ++n) {
        const std::string &text = texts[n];
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(std::memcmp(&kept.values[n], &expected, sizeof expected), 0) << text;
        ASSERT_EQ(JsonReader::numberValue(text), expected) << text;
    }

    for (const char *text : {"0.2", "0.1", "3332.0", "479.72", "1e-7", "-0.0", "9007199254740993", "1.7976931348623157e308",
                             "0.30000000000000004", "123456789012345678901234567890", "2.2250738585072014e-308"}) {
        SCOPED_TRACE(text);
        const QJsonDocument qt = QJsonDocument::fromJson("[" + QByteArray(text) + "]");
        ASSERT_TRUE(qt.isArray());
        NumbersKept one;
        ASSERT_EQ(JsonReader::ofThisThread().read("[" + QByteArray(text) + "]", JsonReader::Budget(), one),
                  JsonReader::Read);
        EXPECT_EQ(one.values.at(0), qt.array().at(0).toDouble());
    }
}

TEST(JsonReaderTest, LargeObjectsAreCheckedByHash)
{
    QByteArray text = "{";
    for (int n = 0; n < 5000; ++n)
        text += "\"k" + QByteArray::number(n) + "\":{\"k\":" + QByteArray::number(n) + "},";
    QByteArray unique = text;
    unique.chop(1);
    unique += "}";
    EXPECT_EQ(readText(unique), JsonReader::Read);
    EXPECT_EQ(readText(text + "\"k\\u0034\\u0039\\u0039\\u0039\":[]}"), JsonReader::RepeatedKey);
}

TEST(JsonReaderTest, NestingBeyondTheLimitIsRefused)
{
    const int depth = JsonReader::maxDepth;
    EXPECT_EQ(readText(QByteArray(depth, '[') + QByteArray(depth, ']')), JsonReader::Read);
    EXPECT_EQ(readText(QByteArray(depth + 1, '[') + QByteArray(depth + 1, ']')), JsonReader::Malformed);
    // A budget's nesting is beyond the budget, wherever the text goes on.
    JsonReader::Budget budget;
    budget.depth = 3;
    EXPECT_EQ(readText(R"({"a":[{"b":1}]})", budget), JsonReader::Read);
    EXPECT_EQ(readText(R"({"a":[{"b":[]}]})", budget), JsonReader::TooManyItems);
    EXPECT_EQ(readText(R"({"a":[{"b":[]}]},)", budget), JsonReader::TooManyItems);
}

// Every value and every key is an item, every object and array a container;
// a text beyond any part of its budget is refused, and so is the document it
// would have become.
TEST(JsonReaderTest, TextsBeyondTheBudgetAreRefused)
{
    const struct
    {
        const char *text;
        std::size_t items;
        std::size_t containers;
        std::size_t objectKeys;
    } cases[] = {
        {"0", 1, 0, 0},
        {"[]", 1, 1, 0},
        {"[0,0,0]", 4, 1, 0},
        {R"({"a":0,"b":[1,{}]})", 7, 3, 2},
        {R"([{"k":[]},{"k":[],"l":2}])", 9, 5, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const JsonReader::Budget exact{c.items, c.containers, c.objectKeys};
        EXPECT_EQ(readText(QByteArray(c.text), exact), JsonReader::Read);
        JsonReader::Budget fewerItems = exact;
        --fewerItems.items;
        EXPECT_EQ(readText(QByteArray(c.text), fewerItems), JsonReader::TooManyItems);
        if (c.containers > 0) {
            JsonReader::Budget fewerContainers = exact;
            --fewerContainers.containers;
            EXPECT_EQ(readText(QByteArray(c.text), fewerContainers), JsonReader::TooManyItems);
        }
        if (c.objectKeys > 0) {
            JsonReader::Budget fewerKeys = exact;
            --fewerKeys.objectKeys;
            EXPECT_EQ(readText(QByteArray(c.text), fewerKeys), JsonReader::TooManyItems);
        }
        QJsonDocument document;
        EXPECT_EQ(JsonReader::readDocument(QByteArray(c.text), document, fewerItems),
                  JsonReader::DocumentTooManyItems);
        EXPECT_TRUE(document.isNull());
    }
    // Without a budget nothing is counted against the text.
    EXPECT_EQ(readText("[" + QByteArray("0,").repeated(100000) + "0]"), JsonReader::Read);
}

// Keys a server chose to share the former unkeyed hash are told apart by
// their hash alone: no pair of them is compared as text, so an object of them
// costs what an object of ordinary keys does. A real repeat among them is
// still found, whatever form its text takes.
TEST(JsonReaderTest, KeysChosenToShareAHashAreNotComparedPairByPair)
{
    const QList<QByteArray> keys = CollidingKeys::sharingFormerHash();
    QByteArray object = "{";
    for (const QByteArray &key : keys) {
        ASSERT_EQ(CollidingKeys::formerHash(key), CollidingKeys::formerHash(keys.first()));
        object += "\"" + key + "\":0,";
    }
    JsonReader &reader = JsonReader::ofThisThread();
    EXPECT_EQ(readText(object.chopped(1) + "}"), JsonReader::Read);
    EXPECT_LT(reader.textComparisons(), std::size_t(4));

    // The last key again, its first letter escaped.
    const QByteArray last = keys.last();
    const QByteArray escaped = "\\u00" + QByteArray::number(quint8(last.at(0)), 16) + last.mid(1);
    EXPECT_EQ(readText(object + "\"" + escaped + "\":1}"), JsonReader::RepeatedKey);
    EXPECT_GE(reader.textComparisons(), std::size_t(1));
}

namespace {

// Keeps the strings a pass hands on.
class StringsKept : public JsonReader::Sink
{
public:
    bool string(std::string_view text) override
    {
        strings.emplace_back(text);
        return true;
    }

    std::vector<std::string> strings;
};

} // namespace

// A string is handed on whole and unescaped wherever its escapes fall:
// runs of plain text are scanned sixteen bytes a step, and whatever ends a
// run (a quote, an escape, a control character, text beyond ASCII, good or
// bad) may fall anywhere in such a step.
TEST(JsonReaderTest, StringsReadTheSameWhereverTheirEscapesFall)
{
    const struct
    {
        const char *written;
        const char *read;
    } cases[] = {
        {R"(\")", "\""},
        {R"(\\)", "\\"},
        {R"(\/)", "/"},
        {R"(\n)", "\n"},
        {R"(\u00e9)", "\xC3\xA9"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE8\x9E\xBA", "\xE8\x9E\xBA"},
        {"\x7F", "\x7F"},
        // Not JSON: nothing is read.
        {"\x1F", nullptr},
        {"\xC3", nullptr},
        {"\xC3(", nullptr},
        {"\xED\xA0\x80", nullptr},
        {"\x80", nullptr},
        {"\xFF", nullptr},
        {R"(\x)", nullptr},
    };
    for (const auto &c : cases) {
        for (int before = 0; before <= 33; ++before) {
            SCOPED_TRACE(testing::Message() << c.written << " after " << before);
            const QByteArray head(before, 'a');
            const QByteArray tail = "bcdefghijklmnopqrstuvwxyz0123456";
            const QByteArray text = "[\"" + head + c.written + tail + "\",\"" + head + "\"]";
            StringsKept kept;
            const JsonReader::Result read = ExactText(text).read(JsonReader::Budget(), kept);
            if (!c.read) {
                EXPECT_EQ(read, JsonReader::Malformed);
                continue;
            }
            EXPECT_EQ(read, JsonReader::Read);
            const std::vector<std::string> expected{(head + c.read + tail).toStdString(), head.toStdString()};
            EXPECT_EQ(kept.strings, expected);
        }
    }
}

// The parser unescapes into a buffer of its own and hands a long string on
// in pieces; keys and strings reach the sink whole, and stay as they are
// until the pass ends, whatever came after them.
TEST(JsonReaderTest, LongEscapedStringsAreWhole)
{
    const QByteArray plain = QByteArray("x").repeated(5000);
    const QByteArray escaped = QByteArray("\\u00e9").repeated(3000) + "y";
    const QByteArray unescaped = QByteArray("\xC3\xA9").repeated(3000) + "y";
    const QByteArray text = "{\"" + plain + escaped + "\":[\"" + escaped + plain + "\",\"\\n\",\"" + plain + "\"]}";
    // The texts as they stand when the last object closes.
    class Kept : public JsonReader::Sink
    {
    public:
        bool startArray() override
        {
            views.push_back(memberKey());
            return true;
        }
        bool string(std::string_view text) override
        {
            views.push_back(text);
            return true;
        }
        bool endObject() override
        {
            texts.assign(views.begin(), views.end());
            return true;
        }
        std::vector<std::string_view> views;
        std::vector<std::string> texts;
    } kept;
    ASSERT_EQ(ExactText(text).read(JsonReader::Budget(), kept), JsonReader::Read);
    const std::vector<std::string> expected{(plain + unescaped).toStdString(), (unescaped + plain).toStdString(), "\n",
                                            plain.toStdString()};
    EXPECT_TRUE(kept.texts == expected);
}

// A text that ends inside a character of two, three or four bytes, in a
// string, a key or after an escape, is malformed: the parser reads none of
// the bytes the character announces beyond the end (the buffer holds the
// text and nothing after it, which AddressSanitizer watches), and neither
// does the tree built from it.
TEST(JsonReaderTest, TextsEndingInAnUnfinishedCharacterAreMalformed)
{
    const QByteArray characters[] = {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xE1\x80\x80", "\xED\x9F\xBF",
                                     "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF1\x80\x80\x80", "\xF4\x8F\xBF\xBF"};
    const struct
    {
        QByteArray opening;
        QByteArray closing;
    } places[] = {{"\"", "\""},           {"[\"", "\"]"},       {"{\"", "\":1}"},      {"{\"a\":\"", "\"}"},
                  {"[\"x\\n", "\"]"}, {"[\"\\u00e9", "\"]"}, {"{\"a\\/", "\":1}"}};
    for (const QByteArray &character : characters) {
        for (const auto &place : places) {
            // Whole, the character is read.
            EXPECT_EQ(readText(place.opening + character + place.closing), JsonReader::Read);
            for (int length = 1; length < character.size(); ++length) {
                const QByteArray text = place.opening + character.left(length);
                SCOPED_TRACE(text.toHex().constData());
                EXPECT_EQ(readText(text), JsonReader::Malformed);
                JsonTreeBuilder tree;
                EXPECT_EQ(ExactText(text).read(JsonReader::Budget(), tree), JsonReader::Malformed);
            }
        }
    }
}

namespace {

// UTF-8 as the standard's table of well-formed byte sequences has it.
bool wellFormed(const QByteArray &bytes)
{
    for (int at = 0; at < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[at]);
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return false;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        if (at + length > bytes.size())
            return false;
        for (int n = 1; n < length; ++n) {
            const unsigned char next = static_cast<unsigned char>(bytes[at + n]);
            if (next < (n == 1 ? low : 0x80) || next > (n == 1 ? high : 0xBF))
                return false;
        }
        at += length;
    }
    return true;
}

} // namespace

// Every lead byte beyond ASCII before every second byte (and a few third and
// fourth ones), in a string: the reader takes what is well-formed UTF-8 and
// nothing else - no overlong form, no encoded surrogate, nothing past
// U+10FFFF.
TEST(JsonReaderTest, TakesWellFormedUtf8Only)
{
    const unsigned char laterBytes[] = {0x41, 0x80, 0xBF, 0xC0};
    int taken = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int second = 0x20; second <= 0xFF; ++second) {
            if (second == '"' || second == '\\')
                continue;
            for (const unsigned char third : laterBytes) {
                for (const unsigned char fourth : laterBytes) {
                    const char raw[] = {char(lead), char(second), char(third), char(fourth)};
                    const QByteArray bytes(raw, 4);
                    const bool expected = wellFormed(bytes);
                    ASSERT_EQ(readText("\"" + bytes + "\""), expected ? JsonReader::Read : JsonReader::Malformed)
                        << bytes.toHex().constData();
                    taken += expected;
                }
            }
        }
    }
    EXPECT_GT(taken, 1000);
}

// The keys of the last large object without a repeat stand for every object
// of the same keys in the same order, in that pass and the next; an object
// that differs from them in one key only is checked whole. Keys shorter than
// a word, of one to two words (which differ in their last bytes) and longer
// (which differ only in the middle) are compared in ways of their own.
struct KeyFamily
{
    const char *name;
    QByteArray (*key)(int n);
};

class KeptKeysTest : public testing::TestWithParam<KeyFamily>
{
};

TEST_P(KeptKeysTest, AnObjectLikeTheLastOneIsStillCheckedForRepeats)
{
    const auto object = [](const QList<QByteArray> &keys) {
        QByteArray text = "{";
        for (const QByteArray &key : keys)
            text += "\"" + key + "\":0,";
        text.chop(1);
        return text + "}";
    };
    QList<QByteArray> keys;
    for (int n = 0; n < 12; ++n)
        keys << GetParam().key(n);
    // The same key with its last character escaped.
    const QByteArray tenth = keys.at(10);
    const QByteArray tenthEscaped = tenth.chopped(1) + "\\u00" + tenth.right(1).toHex();
    QList<QByteArray> reversed = keys;
    std::reverse(reversed.begin(), reversed.end());
    QList<QByteArray> lastRepeatsFirst = keys;
    lastRepeatsFirst.last() = keys.first();
    // Keys of the same lengths as the last object's, one repeated.
    QList<QByteArray> lastRepeatsAnother = keys;
    lastRepeatsAnother.last() = keys.at(10);
    QList<QByteArray> lastEscapesAnother = keys;
    lastEscapesAnother.last() = tenthEscaped;
    QList<QByteArray> oneMore = keys;
    oneMore << keys.at(5);
    const QList<QByteArray> firstFive = keys.mid(0, 5);
    QList<QByteArray> otherKeys;
    for (int n = 0; n < 12; ++n)
        otherKeys << "other" + QByteArray::number(n);
    QList<QByteArray> thirdKeys;
    for (int n = 0; n < 12; ++n)
        thirdKeys << "t" + QByteArray::number(n);
    QList<QByteArray> otherRepeating = otherKeys;
    otherRepeating.last() = otherKeys.first();
    // An object that shares the first kept keys, then holds another large
    // object, then parts from the kept keys (or not).
    const auto around = [&](const QList<QByteArray> &inner, const QByteArray &after) {
        QByteArray text = object(firstFive);
        text.chop(1);
        return text + ",\"inner\":" + object(inner) + after + "}";
    };

    const struct
    {
        QByteArray text;
        JsonReader::Result expected;
    } passes[] = {
        {"[" + object(keys) + "," + object(keys) + "," + object(reversed) + "]", JsonReader::Read},
        {object(lastRepeatsFirst), JsonReader::RepeatedKey},
        {object(keys), JsonReader::Read},
        {"[" + object(keys) + "," + object(lastRepeatsAnother) + "]", JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + object(lastEscapesAnother) + "]", JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + object(oneMore) + "]", JsonReader::RepeatedKey},
        {object(keys), JsonReader::Read},
        {object(lastRepeatsFirst), JsonReader::RepeatedKey},
        // The first of the kept keys repeat none; one of them again does.
        {"[" + object(keys) + "," + object(firstFive) + "," + object(firstFive + QList<QByteArray>{keys.at(2)}) + "]",
         JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + object(firstFive) + "]", JsonReader::Read},
        // An object comparing with the kept keys, or that noted some of
        // them, around another large object: that one is checked whole and
        // the kept keys stay those the outer one was compared with.
        {"[" + object(keys) + "," + around(otherKeys, "") + "," + object(lastRepeatsFirst) + "]",
         JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + around(otherRepeating, "") + "]", JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + around(otherKeys, ",\"" + keys.at(0) + "\":1") + "]", JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + around(otherKeys, ",\"third\":" + object(thirdKeys) + ",\"" + keys.at(0) + "\":1") + "]",
         JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + around(otherKeys, ",\"x\":1") + "," + object(otherKeys) + ","
             + object(otherRepeating) + "]",
         JsonReader::RepeatedKey},
        {"[" + object(keys) + "," + around(otherKeys, ",\"x\":1") + "," + object(otherKeys) + "," + object(keys)
             + "]",
         JsonReader::Read},
    };
    for (const auto &pass : passes)
        EXPECT_EQ(readText(pass.text), pass.expected) << pass.text.constData();

    // An object of the kept keys is still held to a pass's keys an object.
    JsonReader::Budget fewKeys;
    fewKeys.objectKeys = 10;
    EXPECT_EQ(readText(object(keys)), JsonReader::Read);
    EXPECT_EQ(readText(object(keys), fewKeys), JsonReader::TooManyItems);
    EXPECT_EQ(readText(object(keys.mid(0, 10)), fewKeys), JsonReader::Read);
}

QByteArray shortKey(int n)
{
    return "key" + QByteArray::number(n);
}

QByteArray wordKey(int n)
{
    return "instrument" + QByteArray::number(n).rightJustified(2, '0');
}

QByteArray longKey(int n)
{
    return "underlying" + QByteArray::number(n).rightJustified(2, '0') + "InstrumentID";
}

INSTANTIATE_TEST_SUITE_P(JsonReaderTest, KeptKeysTest,
                         testing::Values(KeyFamily{"keys shorter than a word", &shortKey},
                                         KeyFamily{"keys of one to two words", &wordKey},
                                         KeyFamily{"keys longer than two words", &longKey}),
                         [](const testing::TestParamInfo<KeyFamily> &info) { return caseName(info.param.name); });
