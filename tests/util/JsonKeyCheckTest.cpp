#include "util/JsonKeyCheck.h"

#include "support/CollidingKeys.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *text;
    JsonKeyCheck::Result expected;
};

const Case kCases[] = {
    // Plain objects and arrays.
    {R"({"a":1,"b":2})", JsonKeyCheck::UniqueKeys},
    {R"({"a":1,"a":2})", JsonKeyCheck::RepeatedKey},
    {R"({})", JsonKeyCheck::UniqueKeys},
    {R"([])", JsonKeyCheck::UniqueKeys},
    {" \r\n\t{ \"a\" : [ 1 , 2 ] } \n", JsonKeyCheck::UniqueKeys},
    {"\xEF\xBB\xBF{\"a\":1}", JsonKeyCheck::UniqueKeys},
    // Repeats whose value is an object or an array: what Qt's parser leaks on.
    {R"({"data":{"x":1},"data":{"x":2}})", JsonKeyCheck::RepeatedKey},
    {R"({"data":[1],"opCode":50,"data":[2]})", JsonKeyCheck::RepeatedKey},
    // Nested objects and arrays of objects.
    {R"({"data":{"list":[{"id":"a","v":1},{"id":"b","v":2}]}})", JsonKeyCheck::UniqueKeys},
    {R"({"data":{"list":[{"id":"a","v":1},{"id":"b","id":"c"}]}})", JsonKeyCheck::RepeatedKey},
    {R"([[{"k":1}],[{"k":2,"j":{"k":3,"k":4}}]])", JsonKeyCheck::RepeatedKey},
    {R"({"a":{"a":{"a":{}}},"b":[{"a":1},{"a":2}]})", JsonKeyCheck::UniqueKeys},
    // The same key in different objects, before and after a nested one.
    {R"({"a":1,"n":{"a":2,"b":3},"b":4})", JsonKeyCheck::UniqueKeys},
    {R"({"a":1,"n":{"b":3},"a":4})", JsonKeyCheck::RepeatedKey},
    // Keys compare after unescaping, as UTF-16 text.
    {R"({"a":1,"\u0061":2})", JsonKeyCheck::RepeatedKey},
    {R"({"\u0041":1,"\u0061":2})", JsonKeyCheck::UniqueKeys},
    {"{\"\xC3\xA9\":1,\"\\u00e9\":2}", JsonKeyCheck::RepeatedKey},
    {"{\"\xF0\x9F\x98\x80\":1,\"\\ud83d\\ude00\":2}", JsonKeyCheck::RepeatedKey},
    {R"({"a\"b":1,"a\u0022b":2})", JsonKeyCheck::RepeatedKey},
    {R"({"a\\":1,"a\/":2,"a/":3})", JsonKeyCheck::RepeatedKey},
    {R"({"ab":1,"a":2,"b":3})", JsonKeyCheck::UniqueKeys},
    // Escapes and quotes inside values do not end the string early.
    {R"({"a":"x\"}","b":"\\","c":"\u005C"})", JsonKeyCheck::UniqueKeys},
    // Scalars.
    {R"({"n":-0.5e+10,"z":0,"t":true,"f":false,"u":null})", JsonKeyCheck::UniqueKeys},
    // Not well-formed enough to scan.
    {"", JsonKeyCheck::Malformed},
    {"   ", JsonKeyCheck::Malformed},
    {R"({"a":1)", JsonKeyCheck::Malformed},
    {R"({"a":1,})", JsonKeyCheck::Malformed},
    {R"([1,2,])", JsonKeyCheck::Malformed},
    {R"({"a" 1})", JsonKeyCheck::Malformed},
    {R"({a:1})", JsonKeyCheck::Malformed},
    {R"({"a":01})", JsonKeyCheck::Malformed},
    {R"({"a":1.})", JsonKeyCheck::Malformed},
    {R"({"a":-})", JsonKeyCheck::Malformed},
    {R"({"a":tru})", JsonKeyCheck::Malformed},
    {R"({"a":"\x"})", JsonKeyCheck::Malformed},
    {R"({"a":"\u12"})", JsonKeyCheck::Malformed},
    {"{\"a\":\"line\nbreak\"}", JsonKeyCheck::Malformed},
    {"{\"\xC3\":1}", JsonKeyCheck::Malformed},
    {"{\"\xED\xA0\x80\":1}", JsonKeyCheck::Malformed},
    {R"({"a":1}x)", JsonKeyCheck::Malformed},
    {R"({"a":1}{"a":1})", JsonKeyCheck::Malformed},
    {R"([1}])", JsonKeyCheck::Malformed},
    {R"({"a":"unterminated)", JsonKeyCheck::Malformed},
};

} // namespace

TEST(JsonKeyCheckTest, FindsRepeatedKeysInAnyObject)
{
    JsonKeyCheck checker;
    for (const Case &c : kCases)
        EXPECT_EQ(checker.check(QByteArray(c.text)), c.expected) << c.text;
}

// What the check lets through, Qt's parser reads. (Qt is laxer in places -
// "1.", unknown escapes, raw control characters - which the check refuses.)
TEST(JsonKeyCheckTest, WhatItPassesQtParses)
{
    for (const Case &c : kCases) {
        if (c.expected != JsonKeyCheck::UniqueKeys)
            continue;
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray(c.text), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << c.text;
    }
}

TEST(JsonKeyCheckTest, LargeObjectsAreCheckedByHash)
{
    QByteArray text = "{";
    for (int n = 0; n < 5000; ++n)
        text += "\"k" + QByteArray::number(n) + "\":{\"k\":" + QByteArray::number(n) + "},";
    QByteArray unique = text;
    unique.chop(1);
    unique += "}";
    EXPECT_EQ(JsonKeyCheck::checkOnce(unique), JsonKeyCheck::UniqueKeys);
    EXPECT_EQ(JsonKeyCheck::checkOnce(text + "\"k\\u0034\\u0039\\u0039\\u0039\":[]}"), JsonKeyCheck::RepeatedKey);
}

TEST(JsonKeyCheckTest, NestingBeyondTheLimitIsRefused)
{
    const int depth = JsonKeyCheck::maxDepth;
    EXPECT_EQ(JsonKeyCheck::checkOnce(QByteArray(depth, '[') + QByteArray(depth, ']')), JsonKeyCheck::UniqueKeys);
    EXPECT_EQ(JsonKeyCheck::checkOnce(QByteArray(depth + 1, '[') + QByteArray(depth + 1, ']')),
              JsonKeyCheck::Malformed);
}

// Every value and every key is an item, every object and array a container;
// a text beyond any part of its budget is refused, and so is the document it
// would have become.
TEST(JsonKeyCheckTest, TextsBeyondTheBudgetAreRefused)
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
    JsonKeyCheck checker;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const JsonKeyCheck::Budget exact{c.items, c.containers, c.objectKeys};
        EXPECT_EQ(checker.check(QByteArray(c.text), exact), JsonKeyCheck::UniqueKeys);
        JsonKeyCheck::Budget fewerItems = exact;
        --fewerItems.items;
        EXPECT_EQ(checker.check(QByteArray(c.text), fewerItems), JsonKeyCheck::TooManyItems);
        if (c.containers > 0) {
            JsonKeyCheck::Budget fewerContainers = exact;
            --fewerContainers.containers;
            EXPECT_EQ(checker.check(QByteArray(c.text), fewerContainers), JsonKeyCheck::TooManyItems);
        }
        if (c.objectKeys > 0) {
            JsonKeyCheck::Budget fewerKeys = exact;
            --fewerKeys.objectKeys;
            EXPECT_EQ(checker.check(QByteArray(c.text), fewerKeys), JsonKeyCheck::TooManyItems);
        }
        QJsonDocument document;
        EXPECT_EQ(JsonKeyCheck::readDocument(QByteArray(c.text), document, fewerItems),
                  JsonKeyCheck::DocumentTooManyItems);
        EXPECT_TRUE(document.isNull());
    }
    // Without a budget nothing is counted against the text.
    EXPECT_EQ(checker.check("[" + QByteArray("0,").repeated(100000) + "0]"), JsonKeyCheck::UniqueKeys);
}

// Keys a server chose to share the former unkeyed hash are told apart by
// their hash alone: no pair of them is compared as text, so an object of them
// costs what an object of ordinary keys does. A real repeat among them is
// still found, whatever form its text takes.
TEST(JsonKeyCheckTest, KeysChosenToShareAHashAreNotComparedPairByPair)
{
    const QList<QByteArray> keys = CollidingKeys::sharingFormerHash();
    QByteArray object = "{";
    for (const QByteArray &key : keys) {
        ASSERT_EQ(CollidingKeys::formerHash(key), CollidingKeys::formerHash(keys.first()));
        object += "\"" + key + "\":0,";
    }
    JsonKeyCheck checker;
    EXPECT_EQ(checker.check(object.chopped(1) + "}"), JsonKeyCheck::UniqueKeys);
    EXPECT_LT(checker.textComparisons(), std::size_t(4));

    // The last key again, its first letter escaped.
    const QByteArray last = keys.last();
    const QByteArray escaped = "\\u00" + QByteArray::number(quint8(last.at(0)), 16) + last.mid(1);
    EXPECT_EQ(checker.check(object + "\"" + escaped + "\":1}"), JsonKeyCheck::RepeatedKey);
    EXPECT_GE(checker.textComparisons(), std::size_t(1));
}
