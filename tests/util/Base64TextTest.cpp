#include "util/Base64Text.h"

#include "support/QtStrictBase64.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Texts of every length of a few groups, padded, unpadded and in lines, and
// each with one character put in at every place: what OpenSSL's decoder
// skips or reads as zero bits at the ends of what it is given included.
std::vector<QByteArray> texts()
{
    std::vector<QByteArray> texts;
    QRandomGenerator random(5);
    for (int bytes = 0; bytes <= 13; ++bytes) {
        QByteArray data(bytes, Qt::Uninitialized);
        for (char &c : data)
            c = char(random.generate());
        const QByteArray padded = data.toBase64();
        QByteArray unpadded = padded;
        while (unpadded.endsWith('='))
            unpadded.chop(1);
        QByteArray lines;
        for (int at = 0; at < padded.size(); at += 5)
            lines += padded.mid(at, 5) + (at % 2 ? "\n" : "\r\n");
        for (const QByteArray &text : {padded, unpadded, lines}) {
            texts.push_back(text);
            for (const char inserted : {' ', '\t', '-', '=', '!', '\r', 'A', '\0', '\xE9'}) {
                for (int at = 0; at <= text.size(); ++at)
                    texts.push_back(text.left(at) + QByteArray(1, inserted) + text.mid(at));
            }
            texts.push_back(text + "    ");
            texts.push_back("    " + text);
            texts.push_back(text + "==");
            texts.push_back(text + "=A");
        }
    }
    return texts;
}

TEST(Base64TextTest, ReadsWhatQtsStrictDecoderReads)
{
    int refused = 0;
    for (const QByteArray &text : texts()) {
        SCOPED_TRACE(text.toPercentEncoding().constData());
        QByteArray expected;
        const bool taken = readByQtStrictBase64(text, expected);
        QByteArray decoded("left over");
        EXPECT_EQ(Base64Text::decode(text, decoded), taken);
        EXPECT_EQ(decoded, expected);
        refused += taken ? 0 : 1;
    }
    // Both kinds of text are among them.
    EXPECT_GT(refused, 1000);
}

// A text handed over in pieces, as Qt's types hand a string out, reads as
// it does whole, wherever the pieces break.
TEST(Base64TextTest, APieceMayEndAnywhere)
{
    for (const QByteArray &text : texts()) {
        SCOPED_TRACE(text.toPercentEncoding().constData());
        QByteArray whole;
        const bool taken = Base64Text::decode(text, whole);
        for (int split = 0; split <= text.size(); ++split) {
            QByteArray decoded;
            Base64Text decoder(decoded, std::size_t(text.size()));
            decoder.feed(text.constData(), std::size_t(split));
            decoder.feed(text.constData() + split, std::size_t(text.size() - split));
            EXPECT_EQ(decoder.finish(), taken) << split;
            EXPECT_EQ(decoded, whole) << split;
        }
        QByteArray decoded;
        Base64Text decoder(decoded, std::size_t(text.size()));
        for (const char c : text)
            decoder.feed(&c, 1);
        EXPECT_EQ(decoder.finish(), taken);
        EXPECT_EQ(decoded, whole);
    }
}

// Long texts go through OpenSSL's decoder in one call, and texts in lines a
// block at a time: lines that cross the blocks read as the text does.
TEST(Base64TextTest, LongTextsInLinesAcrossBlocks)
{
    QByteArray data(300 * 1024, Qt::Uninitialized);
    QRandomGenerator random(9);
    for (char &c : data)
        c = char(random.generate());
    const QByteArray text = data.toBase64();
    QByteArray lines;
    for (int at = 0; at < text.size(); at += 76)
        lines += text.mid(at, 76) + "\r\n";
    for (const QByteArray &form : {text, lines}) {
        QByteArray decoded;
        ASSERT_TRUE(Base64Text::decode(form, decoded));
        EXPECT_EQ(decoded, data);
    }
    QByteArray decoded;
    EXPECT_FALSE(Base64Text::decode(lines.left(200000) + "!" + lines.mid(200000), decoded));
    EXPECT_TRUE(decoded.isEmpty());
}

} // namespace
