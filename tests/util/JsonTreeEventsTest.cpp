#include "util/JsonTreeEvents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Every value handed on, as text (numbers to the last bit), each member's
// key before it.
class Recorded : public JsonReader::Sink
{
public:
    bool null() override { return member("null"); }
    bool boolean(bool value) override { return member(value ? "true" : "false"); }
    bool number(double value) override
    {
        char text[40];
        std::snprintf(text, sizeof text, "%a", value);
        return member(text);
    }
    bool string(std::string_view text) override { return member("s:" + std::string(text)); }
    bool startObject() override { return member("{"); }
    bool endObject() override { return add("}"); }
    bool startArray() override { return member("["); }
    bool endArray() override { return add("]"); }
    bool end() override { return add("end"); }

    std::string events;
    // Stops the walk at this call when set.
    std::size_t stopAt = std::size_t(-1);

private:
    bool member(const std::string &event)
    {
        const std::string_view key = memberKey();
        if (key.data())
            events += "k:" + std::string(key) + " ";
        return add(event);
    }
    bool add(const std::string &event)
    {
        events += event + " ";
        return --stopAt != 0;
    }
};

// A tree's walk hands on what a pass over the text Qt writes of it hands on.
TEST(JsonTreeEventsTest, AWalkIsThePassOverItsText)
{
    const char *texts[] = {
        R"({"b":[1,2.5,-0.0,9007199254740993,1e300,true,false,null],"a":{"x":"text","y":[]},"c":{}})",
        "{\"\xE8\x9E\xBA\xE7\xBA\xB9\":\"\xE9\x92\xA2\",\"\xEF\xBB\xBF" "k\":\"\xEF\xBB\xBFv\",\"e\":\"\\u0000\\n\"}",
        R"([[[{"deep":[{"deeper":0.1}]}]],"\ud83d\ude00",-7,123456789012345678])",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        QJsonDocument document;
        ASSERT_EQ(JsonReader::readDocument(text, document), JsonReader::DocumentParsed);
        const QJsonValue root = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        Recorded walked;
        EXPECT_EQ(JsonTreeEvents::walk(root, JsonReader::Budget(), walked), JsonReader::Read);
        Recorded read;
        ASSERT_EQ(JsonReader::ofThisThread().read(document.toJson(QJsonDocument::Compact), JsonReader::Budget(), read),
                  JsonReader::Read);
        EXPECT_EQ(walked.events, read.events);
    }
}

// A value, an object or an array knows its key while it is handed on when it
// is a member of an object, and none when it is an element of an array or
// the root, whatever closed before it: in a pass and in a walk alike.
TEST(JsonTreeEventsTest, EveryMemberComesWithItsKey)
{
    const struct
    {
        const char *text;
        const char *events;
    } cases[] = {
        {R"({"a":[1,{"b":2},3],"c":{"d":[]},"e":4})", "{ k:a [ 0x1p+0 { k:b 0x1p+1 } 0x1.8p+1 ] k:c { k:d [ ] } k:e 0x1p+2 } end "},
        {R"([{"a":{}},{"b":[[],{}]},5])", "[ { k:a { } } { k:b [ [ ] { } ] } 0x1.4p+2 ] end "},
        {R"({"":"x","A":null})", "{ k: s:x k:A null } end "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Recorded read;
        ASSERT_EQ(JsonReader::ofThisThread().read(QByteArray(c.text), JsonReader::Budget(), read), JsonReader::Read);
        EXPECT_EQ(read.events, c.events);
        const QJsonDocument document = QJsonDocument::fromJson(c.text);
        const QJsonValue root = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        Recorded walked;
        ASSERT_EQ(JsonTreeEvents::walk(root, JsonReader::Budget(), walked), JsonReader::Read);
        EXPECT_EQ(walked.events, c.events);
    }
}

// A walk is held to its budget as a pass is, and stops where its sink does.
TEST(JsonTreeEventsTest, AWalkStopsAtItsBudgetOrItsSink)
{
    const QByteArray text = R"({"a":[1,2,3],"b":{"c":4,"d":5}})";
    const QJsonValue root = QJsonDocument::fromJson(text).object();
    const struct
    {
        std::size_t items;
        std::size_t containers;
        std::size_t objectKeys;
        std::size_t depth;
        JsonReader::Result expected;
    } cases[] = {
        {12, 3, 2, 2, JsonReader::Read},
        {11, 3, 2, 2, JsonReader::TooManyItems},
        {12, 2, 2, 2, JsonReader::TooManyItems},
        {12, 3, 1, 2, JsonReader::TooManyItems},
        {12, 3, 2, 1, JsonReader::TooManyItems},
    };
    for (const auto &c : cases) {
        JsonReader::Budget budget;
        budget.items = c.items;
        budget.containers = c.containers;
        budget.objectKeys = c.objectKeys;
        budget.depth = c.depth;
        Recorded walked;
        EXPECT_EQ(JsonTreeEvents::walk(root, budget, walked), c.expected) << c.items << " " << c.containers;
        Recorded read;
        EXPECT_EQ(JsonReader::ofThisThread().read(text, budget, read), c.expected) << c.items << " " << c.containers;
    }
    Recorded stopping;
    stopping.stopAt = 3;
    EXPECT_EQ(JsonTreeEvents::walk(root, JsonReader::Budget(), stopping), JsonReader::Stopped);
    EXPECT_EQ(stopping.events, "{ k:a [ 0x1p+0 ");
    Recorded atTheEnd;
    atTheEnd.stopAt = 12;
    EXPECT_EQ(JsonTreeEvents::walk(root, JsonReader::Budget(), atTheEnd), JsonReader::Stopped);
}

} // namespace
