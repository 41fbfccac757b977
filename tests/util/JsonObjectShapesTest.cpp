#include "util/JsonObjectShapes.h"
#include "util/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// An object of `count` keys "k0".."k{count-1}" in the order `step` walks them
// (each key's value its number); `step` shares no factor with `count`.
QByteArray objectOfKeys(int count, int step)
{
    QByteArray text = "{";
    for (int n = 0; n < count; ++n) {
        const int key = (n * step) % count;
        text += "\"k" + QByteArray::number(key) + "\":" + QByteArray::number(key) + ",";
    }
    text.chop(1);
    return text + "}";
}

} // namespace

// Objects built from shapes are the objects Qt's parser builds: every value
// at its own key, whatever order the keys came in, when a shape is reused,
// when two shapes share their keys in different orders, when more shapes
// than are kept come by, and when an object is too large for a shape.
TEST(JsonObjectShapesTest, ObjectsAreTheOnesQtsParserBuilds)
{
    QByteArrayList shapes;
    for (int n = 0; n < int(JsonObjectShapes::keptShapes) + 3; ++n)
        shapes << "{\"a\":" + QByteArray::number(n) + ",\"s" + QByteArray::number(n) + "\":\"x" + QByteArray::number(n)
                      + "\"}";
    const QByteArray texts[] = {
        "[{\"b\":1,\"a\":2,\"c\":[3]},{\"b\":4,\"a\":5,\"c\":{\"d\":6}},{\"a\":7,\"b\":8,\"c\":null},{\"b\":\"x\",\"a\":true,\"c\":9}]",
        "[" + shapes.join(',') + "," + shapes.join(',') + "]",
        "[" + objectOfKeys(12, 5) + "," + objectOfKeys(12, 7) + "," + objectOfKeys(12, 5) + "]",
        "[" + objectOfKeys(int(JsonObjectShapes::maxShapeKeys) + 1, 1) + "," + objectOfKeys(int(JsonObjectShapes::maxShapeKeys), 3)
            + "]",
        "{\"\\u00e9\":1,\"\\ud83d\\ude00\":2,\"\\ue000\":3,\"e\":4,\"\":5}",
        "[{\"" + QByteArray(int(JsonObjectShapes::maxShapeKeyBytes) + 1, 'k') + "\":1},{\"" + QByteArray(100, 'k') + "\":2}]",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.left(200).constData());
        // Twice: the second time every shape is known.
        for (int round = 0; round < 2; ++round) {
            QJsonDocument read;
            ASSERT_EQ(JsonReader::readDocument(text, read), JsonReader::DocumentParsed);
            const QJsonDocument qt = QJsonDocument::fromJson(text);
            ASSERT_FALSE(qt.isNull());
            EXPECT_EQ(read, qt);
            EXPECT_EQ(read.toJson(QJsonDocument::Compact), qt.toJson(QJsonDocument::Compact));
        }
    }
}

// A shape handed out is never changed by what is built from it afterwards.
TEST(JsonObjectShapesTest, BuiltObjectsStayAsTheyWere)
{
    QJsonDocument first;
    ASSERT_EQ(JsonReader::readDocument("{\"a\":1,\"b\":\"x\"}", first), JsonReader::DocumentParsed);
    QJsonDocument second;
    ASSERT_EQ(JsonReader::readDocument("{\"a\":2,\"b\":\"y\"}", second), JsonReader::DocumentParsed);
    EXPECT_EQ(first.object().value("a").toInt(), 1);
    EXPECT_EQ(first.object().value("b").toString(), "x");
    EXPECT_EQ(second.object().value("a").toInt(), 2);
    EXPECT_EQ(second.object().value("b").toString(), "y");
}
