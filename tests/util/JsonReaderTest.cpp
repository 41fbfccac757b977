#include "util/JsonReader.h"

#include "support/CollidingKeys.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every way of reading a text comes to one answer: over a copy, in place, and
// leaving a large text as it is.
JsonReader::Result readText(const QByteArray &text, const JsonReader::Budget &budget = JsonReader::Budget())
{
    JsonReader &reader = JsonReader::ofThisThread();
    JsonReader::Sink sink;
    const JsonReader::Result read = reader.read(text, budget, sink);
    QByteArray inPlace = text;
    EXPECT_EQ(reader.readInPlace(inPlace, budget, sink), read) << text.constData();
    EXPECT_EQ(reader.check(text, budget), read) << text.constData();
    EXPECT_EQ(reader.check(text + QByteArray(JsonReader::keptCopyBytes, ' '), budget), read) << text.constData();
    return read;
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
    // A lone surrogate escape is no text.
    {R"({"a":"\ud800"})", JsonReader::Malformed},
    {R"({"a":"\ud800x"})", JsonReader::Malformed},
    // Numbers beyond a double, as Qt's parser has them.
    {R"({"a":1e400})", JsonReader::Malformed},
    {R"({"a":-1e400})", JsonReader::Malformed},
    {R"({"a":1e-400})", JsonReader::Malformed},
    {R"({"a":0e-400})", JsonReader::Read},
};

} // namespace

TEST(JsonReaderTest, FindsRepeatedKeysInAnyObject)
{
    for (const Case &c : kCases)
        EXPECT_EQ(readText(QByteArray(c.text)), c.expected) << c.text;
}

// A NUL byte inside the text is no end of it.
TEST(JsonReaderTest, TextAfterANulByteIsMalformed)
{
    EXPECT_EQ(readText(QByteArray("{\"a\":1}\0{", 9)), JsonReader::Malformed);
    EXPECT_EQ(readText(QByteArray("{\"a\":1}  \0", 10)), JsonReader::Malformed);
    EXPECT_EQ(readText(QByteArray("{\"a\":\"x\0y\"}", 11)), JsonReader::Malformed);
}

// What the reader takes, Qt's parser reads, and the tree built from it is
// the tree Qt's parser builds. (Qt is laxer in places - "1.", unknown
// escapes, raw control characters - which the reader refuses.)
TEST(JsonReaderTest, ReadsTheTreeQtReads)
{
    for (const Case &c : kCases) {
        if (c.expected != JsonReader::Read)
            continue;
        SCOPED_TRACE(c.text);
        QJsonParseError error;
        const QJsonDocument qt = QJsonDocument::fromJson(QByteArray(c.text), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError);
        QJsonDocument read;
        EXPECT_EQ(JsonReader::readDocument(QByteArray(c.text), read), JsonReader::DocumentParsed);
        EXPECT_EQ(read, qt);
    }
    // A root that is neither an object nor an array is no document.
    QJsonDocument document;
    EXPECT_EQ(JsonReader::readDocument("5", document), JsonReader::DocumentMalformed);
    EXPECT_EQ(JsonReader::readDocument("\"x\"", document), JsonReader::DocumentMalformed);
}

// Numbers keep the value Qt's parser gives them, to the last bit.
TEST(JsonReaderTest, NumbersAreTheNearestDouble)
{
    for (const char *text : {"0.2", "0.1", "3332.0", "479.72", "1e-7", "-0.0", "9007199254740993", "1.7976931348623157e308",
                             "0.30000000000000004", "123456789012345678901234567890", "2.2250738585072014e-308"}) {
        SCOPED_TRACE(text);
        const QJsonDocument qt = QJsonDocument::fromJson("[" + QByteArray(text) + "]");
        ASSERT_TRUE(qt.isArray());
        EXPECT_EQ(JsonReader::numberValue(text), qt.array().at(0).toDouble());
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

// A string is taken in runs of plain text a word at a time; whatever ends a
// run (a quote, an escape, a control character, text beyond ASCII, good or
// bad) is met wherever it falls in a word, in a text read in place, in one
// read from a copy and in one only checked alike.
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
        for (int before = 0; before <= 17; ++before) {
            SCOPED_TRACE(testing::Message() << c.written << " after " << before);
            const QByteArray head(before, 'a');
            const QByteArray tail = "bcdefghijklmnop";
            const QByteArray text = "[\"" + head + c.written + tail + "\",\"" + head + "\"]";
            StringsKept fromCopy;
            const JsonReader::Result read = JsonReader::ofThisThread().read(text, JsonReader::Budget(), fromCopy);
            QByteArray inPlace = text;
            StringsKept fromText;
            EXPECT_EQ(JsonReader::ofThisThread().readInPlace(inPlace, JsonReader::Budget(), fromText), read);
            EXPECT_EQ(fromText.strings, fromCopy.strings);
            EXPECT_EQ(JsonReader::ofThisThread().check(text + QByteArray(JsonReader::keptCopyBytes, ' '),
                                                       JsonReader::Budget()),
                      read);
            if (!c.read) {
                EXPECT_EQ(read, JsonReader::Malformed);
                continue;
            }
            EXPECT_EQ(read, JsonReader::Read);
            const std::vector<std::string> expected{(head + c.read + tail).toStdString(), head.toStdString()};
            EXPECT_EQ(fromCopy.strings, expected);
        }
    }
}

// The keys of the last large object without a repeat stand for every object
// of the same keys in the same order, in that pass and the next; an object
// that differs from them in one key only is checked whole.
TEST(JsonReaderTest, AnObjectLikeTheLastOneIsStillCheckedForRepeats)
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
        keys << "key" + QByteArray::number(n);
    QList<QByteArray> reversed = keys;
    std::reverse(reversed.begin(), reversed.end());
    QList<QByteArray> lastRepeatsFirst = keys;
    lastRepeatsFirst.last() = keys.first();
    // Keys of the same lengths as the last object's, one repeated.
    QList<QByteArray> lastRepeatsAnother = keys;
    lastRepeatsAnother.last() = keys.at(10);
    QList<QByteArray> lastEscapesAnother = keys;
    lastEscapesAnother.last() = "key1\\u0030";
    QList<QByteArray> oneMore = keys;
    oneMore << keys.at(5);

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
    };
    for (const auto &pass : passes)
        EXPECT_EQ(readText(pass.text), pass.expected) << pass.text.constData();
}
