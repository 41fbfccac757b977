/*
 * Pins the conversion between UTF-8 and the GB18030 bytes of broker records: round trips, the
 * replacement of bad bytes, and copying into fixed-width fields. The width given to copyToField
 * includes the terminating zero, so a field of width n takes at most n - 1 bytes of text.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "localctp/api/BrokerTextCodec.h"

namespace {

TEST(BrokerTextCodecTest, TextsSurviveTheRoundTrip)
{
    const char* texts[] = {"", "plain ascii 123", "综合交易平台：报单已提交", "€ £ ¥", "𠀀 needs four bytes", "中文 mixed ASCII"};
    for (const char* t : texts)
        EXPECT_EQ(BrokerTextCodec::toUtf8(BrokerTextCodec::toGb18030(t)), t) << t;
    EXPECT_EQ(BrokerTextCodec::toGb18030("中"), "\xD6\xD0");
    // This character lies outside the two-byte range and takes four bytes, the longest form the
    // copy cases have to handle.
    EXPECT_EQ(BrokerTextCodec::toGb18030("𠀀").size(), 4u);
}

TEST(BrokerTextCodecTest, BadBytesBecomeQuestionMarks)
{
    // The literal is split because b is a hex digit and would otherwise become part of the escape.
    EXPECT_EQ(BrokerTextCodec::toUtf8("a\xFF" "b"), "a?b");
    EXPECT_EQ(BrokerTextCodec::toUtf8("ok\xD6"), "ok?"); // cut inside a character
    // C3 opens a two-byte UTF-8 character whose second byte never comes.
    EXPECT_EQ(BrokerTextCodec::toGb18030("x\xC3"), "x?");
}

TEST(BrokerTextCodecTest, CopyToFieldNeverSplitsACharacter)
{
    struct Case
    {
        const char* text;
        std::size_t width;
        const char* expectedUtf8;
        std::size_t expectedBytes;
    };
    const Case cases[] = {
        {"中文", 5, "中文", 4},   // exactly width - 1 bytes
        {"中文", 4, "中", 2},     // the second character would need byte 4
        {"a中", 3, "a", 1},
        {"𠀀", 4, "", 0},         // four-byte character, room for three
        {"𠀀x", 6, "𠀀x", 5},
        {"abcdef", 4, "abc", 3},
        {"", 4, "", 0},
        {"中", 1, "", 0},
    };
    for (const auto& c : cases) {
        char field[8];
        // The filler makes both the zero fill and a write past the end visible. field must stay
        // larger than the widest case, 6, because the byte at the width is read below.
        std::memset(field, 'Z', sizeof field);
        EXPECT_EQ(BrokerTextCodec::copyToField(field, c.width, c.text), c.expectedBytes) << c.text << " in " << c.width;
        EXPECT_EQ(BrokerTextCodec::fieldToUtf8(field, c.width), c.expectedUtf8) << c.text << " in " << c.width;
        for (std::size_t i = c.expectedBytes; i < c.width; ++i)
            EXPECT_EQ(field[i], 0) << "zero-filled: " << c.text << " byte " << i;
        EXPECT_EQ(field[c.width], 'Z') << "nothing written past the width";
    }
}

TEST(BrokerTextCodecTest, FieldWithoutTerminatorIsReadToItsWidth)
{
    // Four letters and no zero: the width, taken from the array type, is the only thing that ends
    // the read.
    const char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(BrokerTextCodec::fieldToUtf8(field), "abcd");
    EXPECT_EQ(BrokerTextCodec::fieldBytes(nullptr, 4), "");
}

} // namespace
