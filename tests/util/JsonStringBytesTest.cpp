/*
 * Checks that JsonStringBytes::read hands a string member's UTF-8 to callbacks, and reports
 * nothing for other members. Both tests go through readMember, which records the return value, the
 * size callback and the appended byte chunks in a Told. One test compares that record with
 * QString::toUtf8, the other expects it to stay empty.
 */
#include "util/JsonStringBytes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

struct Told
{
    bool read = false;
    // A count rather than a flag, so a size announced twice fails the test too.
    int starts = 0;
    std::size_t size = 0;
    QByteArray bytes;
};

Told readMember(const QJsonObject &object, const char *key)
{
    Told told;
    told.read = JsonStringBytes::read(
        object, QLatin1String(key),
        [&](std::size_t size) {
            ++told.starts;
            // Kept apart from the bytes, so the announced size is checked independently of what
            // arrives.
            told.size = size;
        },
        [&](const char *bytes, std::size_t size) { told.bytes.append(bytes, int(size)); });
    return told;
}

// Every length the CBOR head writes in its own way (in the head, in one,
// two and four more bytes), ASCII and not, built by hand and parsed from a
// text: the bytes are the string's UTF-8.
TEST(JsonStringBytesTest, HandsOutTheStringsUtf8)
{
    const QString letters = QStringLiteral("0123456789abcdef");
    for (const int length : {0, 1, 23, 24, 255, 256, 65535, 65536, 300000}) {
        for (const QString &unit : {QStringLiteral("a"), QStringLiteral("期")}) {
            const QString text = unit.repeated(length);
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(unit).arg(length).toStdString());
            const QJsonObject built{{"data", text}, {"c", 1}};
            const QJsonObject parsed
                = QJsonDocument::fromJson(QJsonDocument(built).toJson(QJsonDocument::Compact)).object();
            for (const QJsonObject &object : {built, parsed}) {
                const Told told = readMember(object, "data");
                EXPECT_TRUE(told.read);
                // Holds for length 0 too: an empty string is still announced once, with size 0.
                EXPECT_EQ(told.starts, 1);
                // The size counts UTF-8 bytes, not characters: 24 x "期" is 72.
                EXPECT_EQ(told.size, std::size_t(text.toUtf8().size()));
                EXPECT_EQ(told.bytes, text.toUtf8());
            }
        }
    }
}

TEST(JsonStringBytesTest, NothingIsToldOfAMemberThatIsNoString)
{
    const QJsonObject object{{"number", 1}, {"null", QJsonValue::Null}, {"object", QJsonObject{{"a", "b"}}},
                             {"array", QJsonArray{"a"}}, {"bool", true}};
    // "missing" is not in the object, so an absent key must behave like a wrong type.
    for (const char *key : {"number", "null", "object", "array", "bool", "missing"}) {
        SCOPED_TRACE(key);
        const Told told = readMember(object, key);
        EXPECT_FALSE(told.read);
        EXPECT_EQ(told.starts, 0);
        EXPECT_TRUE(told.bytes.isEmpty());
    }
}

} // namespace
