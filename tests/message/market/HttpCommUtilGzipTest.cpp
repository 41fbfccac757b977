/*
 * Checks the gzip packing and unpacking of HttpCommUtil against the gzip command-line tool,
 * against streams made directly with zlib and against damaged samples. The unpacking calls return
 * a result code and fill an output argument; the tests hold them to giving the whole payload or an
 * empty output with the reason. The cap passed in bounds the unpacked size, not the packed one.
 * Only the tests on the fixture need the gzip tool; the others run without it.
 */
#include "message/market/HttpCommUtil.h"

#include "support/GzipSamples.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace {

// Text that compresses but not trivially: numbered quote-like lines.
QByteArray sampleText(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "{\"instrumentID\":\"rb" + QByteArray::number(2400 + i % 12) + "\",\"lastPrice\":"
                + QByteArray::number(3500 + (i * 7919) % 997) + "}\n";
    return text;
}

// A gzip stream of `size` bytes produced by `chunkAt` without holding the
// whole input in memory.
QByteArray gzipOfGenerated(qint64 size, const std::function<QByteArray(qint64)> &chunkAt)
{
    z_stream stream{};
    // Window bits of 31 are 15 for the largest window plus 16, which asks zlib for a gzip header
    // and trailer instead of its own wrapper.
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 offered = 0;
    int rc = Z_OK;
    // Each pass feeds at most 1 MiB. chunkAt must return at least one byte while input is still
    // owed, or the loop would never advance. With a size of 0 the first pass goes straight to
    // finishing.
    while (rc != Z_STREAM_END) {
        QByteArray chunk;
        if (offered < size) {
            chunk = chunkAt(offered).left(int(qMin<qint64>(size - offered, 1 << 20)));
            offered += chunk.size();
        }
        stream.next_in = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_in = uInt(chunk.size());
        // Worked out after offered has grown, so the pass that carries the last bytes is also the
        // one that finishes the stream.
        const int flush = offered < size ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer may mean that more is pending, so deflate runs again until it
        // leaves room. Only then is the chunk used up and free to be replaced.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            rc = deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

QByteArray runGzip(const QStringList &arguments)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), arguments);
    // QProcess collects the output while waiting, so it can be read in one go once the tool has
    // ended.
    EXPECT_TRUE(gzip.waitForFinished(30000));
    EXPECT_EQ(gzip.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gzip.exitCode(), 0) << gzip.readAllStandardError().toStdString();
    return gzip.readAllStandardOutput();
}

// The whole output of a stream that decodes within a generous cap.
QByteArray inflated(const QByteArray &packed)
{
    QByteArray output;
    // The cap is 1 GiB, so payloads passed through here have to stay within that.
    EXPECT_EQ(HttpCommUtil::gzipUncompress(packed, 1LL << 30, output), HttpCommUtil::GzipDecoded);
    return output;
}

class HttpCommUtilGzipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and keeps the test body from running.
        if (QStandardPaths::findExecutable(QStringLiteral("gzip")).isEmpty())
            GTEST_SKIP() << "gzip command-line tool not installed";
        ASSERT_TRUE(dir.isValid());
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is closed, and its buffer written out, as it goes out of scope here, so the
        // tool started afterwards reads all of it.
        return file.fileName();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(HttpCommUtilGzipTest, CompressedOutputIsReadByTheGzipTool)
{
    // A single byte, a long text, and binary data with a zero byte and bytes above 7f, which would
    // suffer if treated as a C string or as text.
    const QByteArray inputs[] = {QByteArray("x"), sampleText(20000),
                                 QByteArray::fromHex("00ff10207f80fe")};
    for (const QByteArray &input : inputs) {
        const QByteArray packed = HttpCommUtil::gzipCompress(input);
        // The smallest frame of a gzip member is a 10-byte header and an 8-byte trailer, 18 in
        // all. The first three bytes are the magic 1f 8b and method 8, deflate.
        ASSERT_GE(packed.size(), 18);
        EXPECT_EQ(packed.left(3), QByteArray::fromHex("1f8b08"));
        const QString path = writeFile(QStringLiteral("packed.gz"), packed);
        EXPECT_EQ(runGzip({QStringLiteral("-dc"), path}), input);
        EXPECT_EQ(inflated(packed), input);
    }
}

TEST_F(HttpCommUtilGzipTest, StreamOfTheGzipToolIsDecoded)
{
    const QByteArray input = sampleText(5000);
    const QString path = writeFile(QStringLiteral("plain.txt"), input);
    // Given a file, the tool stores its name in the header by default, so the decoder also has to
    // get past an optional header field.
    const QByteArray packed = runGzip({QStringLiteral("-c"), QStringLiteral("-9"), path});
    EXPECT_EQ(inflated(packed), input);
}

TEST(HttpCommUtilGzip, EmptyInEmptyOut)
{
    // No input packs to no bytes at all rather than to an empty member, and both forms unpack to
    // nothing with GzipDecoded. Zero bytes are therefore not reported as truncated.
    EXPECT_TRUE(HttpCommUtil::gzipCompress(QByteArray()).isEmpty());
    EXPECT_TRUE(inflated(QByteArray()).isEmpty());
    EXPECT_TRUE(inflated(GzipSamples::zerosMember(0)).isEmpty());
}

TEST(HttpCommUtilGzip, OnlyTheFirstMemberIsDecoded)
{
    const QByteArray first = sampleText(100);
    // The gzip format allows members to be joined, and the gzip tool would unpack both. Here the
    // second is dropped without an error.
    const QByteArray both = HttpCommUtil::gzipCompress(first) + HttpCommUtil::gzipCompress("second");
    EXPECT_EQ(inflated(both), first);
}

// A first member of nothing with more after it is no empty payload: what
// follows may be anything, a whole payload included.
TEST(HttpCommUtilGzip, AnEmptyFirstMemberWithMoreAfterItIsRefused)
{
    const QByteArray empty = GzipSamples::zerosMember(0);
    const struct
    {
        const char *name;
        QByteArray data;
        HttpCommUtil::GzipResult expected;
    } cases[] = {
        {"an empty member alone", empty, HttpCommUtil::GzipDecoded},
        {"an empty member, then a payload", empty + HttpCommUtil::gzipCompress("{\"a\":1}"),
         HttpCommUtil::GzipEmptyBeforeMore},
        {"an empty member, then another", empty + empty, HttpCommUtil::GzipEmptyBeforeMore},
        {"an empty member, then a byte", empty + QByteArray(1, '\0'), HttpCommUtil::GzipEmptyBeforeMore},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts filled, so that a refusal which leaves the caller's old bytes in place fails the
        // test.
        QByteArray output("left over");
        EXPECT_EQ(HttpCommUtil::gzipUncompress(c.data, 1024, output), c.expected);
        EXPECT_TRUE(output.isEmpty());
    }
    EXPECT_EQ(HttpCommUtil::gzipRefusalText(HttpCommUtil::GzipEmptyBeforeMore, 1),
              QStringLiteral("服务器返回的压缩数据第一段为空，其后还有数据"));
}

// The servers' text of a gzip stream is standard base64, padded or not and
// perhaps in lines; anything else is refused, never skipped to what is left.
TEST(HttpCommUtilGzip, Base64TextIsReadStrictly)
{
    const QByteArray payload = "{\"instrumentList\":[]}";
    const QByteArray text = HttpCommUtil::gzipCompress(payload).toBase64();
    QByteArray unpadded = text;
    // The payload has to be one whose base64 ends in padding, or the unpadded case would repeat
    // the padded one; the assertion below guards that if the payload is changed.
    while (unpadded.endsWith('='))
        unpadded.chop(1);
    ASSERT_NE(unpadded, text);
    QByteArray lines;
    for (int at = 0; at < text.size(); at += 16)
        lines += text.mid(at, 16) + "\r\n";
    // Line breaks are accepted but a space is not. The URL-safe case appends "-_" because the text
    // itself may hold no + or / to replace. The lone letter follows whole groups of four: one
    // letter carries 6 bits, too few for a byte.
    const struct
    {
        const char *name;
        QByteArray text;
        HttpCommUtil::GzipResult expected;
    } cases[] = {
        {"padded", text, HttpCommUtil::GzipDecoded},
        {"unpadded", unpadded, HttpCommUtil::GzipDecoded},
        {"in lines", lines, HttpCommUtil::GzipDecoded},
        {"empty text", QByteArray(), HttpCommUtil::GzipDecoded},
        {"signs", "!!!!", HttpCommUtil::GzipNotBase64},
        {"an error text", QStringLiteral("服务器错误").toUtf8(), HttpCommUtil::GzipNotBase64},
        {"a space inside", text.left(8) + " " + text.mid(8), HttpCommUtil::GzipNotBase64},
        {"a sign inside", text.left(8) + "!" + text.mid(8), HttpCommUtil::GzipNotBase64},
        {"URL-safe letters", QByteArray(text).replace('+', '-').replace('/', '_') + "-_", HttpCommUtil::GzipNotBase64},
        {"padding inside", text.left(8) + "==" + text.mid(8), HttpCommUtil::GzipNotBase64},
        {"a lone last letter", unpadded.left(unpadded.size() - unpadded.size() % 4) + "Q", HttpCommUtil::GzipNotBase64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray output("left over");
        EXPECT_EQ(HttpCommUtil::gzipUncompressBase64(c.text, 1024, output), c.expected);
        // Empty text decodes successfully but to nothing, so it is kept apart from the cases that
        // give the payload.
        EXPECT_EQ(output, c.expected == HttpCommUtil::GzipDecoded && !c.text.isEmpty() ? payload : QByteArray());
    }
    EXPECT_EQ(HttpCommUtil::gzipRefusalText(HttpCommUtil::GzipNotBase64, 1),
              QStringLiteral("服务器返回的压缩数据不是有效的base64文本"));
}

// Whatever does not decode whole is refused with its reason, and nothing of
// it is handed on.
TEST(HttpCommUtilGzip, DamagedStreamsAreRefusedWithTheirReason)
{
    const QByteArray input = sampleText(40000);
    const QByteArray packed = HttpCommUtil::gzipCompress(input);
    QByteArray otherMethod = packed;
    // The third header byte is the compression method, and gzip defines only 8.
    otherMethod[2] = 7;
    // Truncated means that what is there is good but stops early: the two magic bytes alone count,
    // and so does complete data lacking its trailer of CRC and length. Corrupt means the bytes are
    // wrong as they stand: base64 of a gzip stream starts with "H4sI", not with 1f 8b.
    const struct
    {
        const char *name;
        QByteArray data;
        HttpCommUtil::GzipResult expected;
    } cases[] = {
        {"cut in half", packed.left(packed.size() / 2), HttpCommUtil::GzipTruncated},
        {"cut inside the trailer", GzipSamples::cut(packed, 3), HttpCommUtil::GzipTruncated},
        {"without its trailer", GzipSamples::cut(packed, 8), HttpCommUtil::GzipTruncated},
        {"the magic bytes alone", QByteArray::fromHex("1f8b"), HttpCommUtil::GzipTruncated},
        {"a wrong CRC", GzipSamples::withBadCrc(packed), HttpCommUtil::GzipCheckFailed},
        {"a wrong length", GzipSamples::withBadLength(packed), HttpCommUtil::GzipCheckFailed},
        {"an unknown compression method", otherMethod, HttpCommUtil::GzipCorrupt},
        // qCompress: a four-byte length, then a zlib-wrapped stream.
        {"zlib-wrapped", qCompress(input).mid(4), HttpCommUtil::GzipCorrupt},
        {"plain JSON", QByteArray("{\"instrumentID\":\"rb2405\"}"), HttpCommUtil::GzipCorrupt},
        {"base64 text taken for bytes", packed.toBase64(), HttpCommUtil::GzipCorrupt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray output("left over");
        EXPECT_EQ(HttpCommUtil::gzipUncompress(c.data, 1LL << 30, output), c.expected);
        EXPECT_TRUE(output.isEmpty());
        EXPECT_FALSE(HttpCommUtil::gzipRefusalText(c.expected, 1).isEmpty());
    }
}

TEST(HttpCommUtilGzip, OutputBeyondOneStepIsReturnedWhole)
{
    const QByteArray pattern = sampleText(20000);
    // More than two steps of output, with an uneven rest so that the end falls on no round
    // boundary. The total must stay within the cap of inflated().
    const qint64 size = HttpCommUtil::inflateStepBytes * 2 + 10 * 1024 * 1024 + 123;
    // The byte at an offset depends on that offset alone, however the chunks are cut, so the same
    // function both makes the input and checks the output. The pattern is 860,000 bytes, less than
    // the 1 MiB a pass takes, and is therefore repeated.
    const auto chunkAt = [&pattern](qint64 offset) {
        const int start = int(offset % pattern.size());
        QByteArray chunk = pattern.mid(start);
        while (chunk.size() < (1 << 20))
            chunk += pattern;
        return chunk;
    };
    const QByteArray decoded = inflated(gzipOfGenerated(size, chunkAt));
    ASSERT_EQ(decoded.size(), size);
    // Samples 64 bytes at uneven distances instead of keeping a second full copy to compare with.
    // Near the end both sides are shortened to what is left.
    for (qint64 offset = 0; offset < size; offset += 7 * 1024 * 1024 + 17) {
        const QByteArray expected = chunkAt(offset).left(64);
        EXPECT_EQ(decoded.mid(int(offset), expected.size()), expected.left(int(qMin<qint64>(64, size - offset))));
    }
}

// The cap holds exactly: a payload of the cap's size decodes, one byte more
// is refused, whether the stream is a bomb or an honest one.
TEST(HttpCommUtilGzip, OutputBeyondTheCapIsRefused)
{
    const qint64 cap = 3 * 1024 * 1024 + 17;
    // 80,000 lines of 43 bytes make 3,440,000 bytes, enough for the 3,145,746 needed here. A
    // larger cap needs more lines, which the assertion catches.
    const QByteArray text = sampleText(80000).left(int(cap + 1));
    ASSERT_EQ(text.size(), cap + 1);
    const struct
    {
        const char *name;
        QByteArray data;
        qint64 size;
    } cases[] = {
        {"zeros at the cap", GzipSamples::zerosMember(cap), cap},
        {"zeros beyond the cap", GzipSamples::zerosMember(cap + 1), cap + 1},
        {"a bomb far beyond the cap", GzipSamples::zerosMember(1LL << 30), 1LL << 30},
        {"text at the cap", HttpCommUtil::gzipCompress(text.left(int(cap))), cap},
        {"text beyond the cap", HttpCommUtil::gzipCompress(text), cap + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray output;
        const HttpCommUtil::GzipResult result = HttpCommUtil::gzipUncompress(c.data, cap, output);
        // The expected result follows from the unpacked size: at 3,145,745 bytes it decodes, at
        // 3,145,746 it is refused and nothing of the part below the cap is handed out.
        if (c.size <= cap) {
            EXPECT_EQ(result, HttpCommUtil::GzipDecoded);
            EXPECT_EQ(output.size(), c.size);
        } else {
            EXPECT_EQ(result, HttpCommUtil::GzipTooLarge);
            EXPECT_TRUE(output.isEmpty());
        }
    }
    // This text names the cap, so the real value is passed rather than a placeholder.
    EXPECT_EQ(HttpCommUtil::gzipRefusalText(HttpCommUtil::GzipTooLarge, cap),
              QStringLiteral("服务器返回的数据过大，解压后超过上限%1字节").arg(cap));
}
