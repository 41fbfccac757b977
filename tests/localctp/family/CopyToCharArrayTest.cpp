/*
 * Pins down how text is copied into a fixed-width char field as GB18030: it is cut to leave room
 * for a closing zero, a character is never split, and the result is the number of text bytes, or
 * -1 when nothing was copied.
 */
#include "localctp/family/CopyToCharArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Case
{
    const char *name;
    const char *text;
    int size;
    int expected;
    // A std::string built with its length, because the zero padding is compared too and would end
    // a C string early.
    std::string bytes;
};

TEST(CopyToCharArrayTest, FillsFieldsAsTheBrokerReadsThem)
{
    const Case cases[] = {
        {"empty text", "", 8, -1, "########"},
        {"short", "abc", 8, 3, std::string("abc\0\0\0\0\0", 8)},
        {"exact width keeps a zero", "abcdefgh", 8, 7, std::string("abcdefg\0", 8)},
        {"longer is cut", "abcdefghijkl", 4, 3, std::string("abc\0", 4)},
        // "中文" is D6 D0 CE C4 in GB18030; width 4 leaves room for 3 bytes,
        // so the second character goes whole.
        {"split two-byte character", "中文", 4, 2, std::string("\xD6\xD0\0\0", 4)},
        {"two-byte characters fit", "中文", 5, 4, std::string("\xD6\xD0\xCE\xC4\0", 5)},
        // U+1F600 takes four bytes in GB18030.
        {"split four-byte character", "a\U0001F600", 5, 1, std::string("a\0\0\0\0", 5)},
        {"four-byte character fits", "a\U0001F600", 6, 5, std::string("a\x94\x39\xFC\x36\0", 6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char field[16];
        // The filler shows which bytes were written: empty text leaves all eight as '#', while
        // copied text zeroes the rest of the width.
        std::memset(field, '#', sizeof field);
        EXPECT_EQ(copyToCharArray(field, QString::fromUtf8(c.text), c.size), c.expected);
        EXPECT_EQ(std::string(field, static_cast<size_t>(c.size)), c.bytes);
        EXPECT_EQ(field[c.size], '#') << "wrote past the field";
    }
}

TEST(CopyToCharArrayTest, NullFieldIsRefused)
{
    EXPECT_EQ(copyToCharArray(nullptr, QStringLiteral("abc"), 8), -1);
}

TEST(CopyToCharArrayTest, WidthComesFromTheArray)
{
    char field[4];
    EXPECT_EQ(copyToCharArray(field, QStringLiteral("abcdef")), 3);
    EXPECT_STREQ(field, "abc");
}

} // namespace
