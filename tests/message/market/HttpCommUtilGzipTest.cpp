#include "message/market/HttpCommUtil.h"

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
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 offered = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        QByteArray chunk;
        if (offered < size) {
            chunk = chunkAt(offered).left(int(qMin<qint64>(size - offered, 1 << 20)));
            offered += chunk.size();
        }
        stream.next_in = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_in = uInt(chunk.size());
        const int flush = offered < size ? Z_NO_FLUSH : Z_FINISH;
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
    EXPECT_TRUE(gzip.waitForFinished(30000));
    EXPECT_EQ(gzip.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gzip.exitCode(), 0) << gzip.readAllStandardError().toStdString();
    return gzip.readAllStandardOutput();
}

class HttpCommUtilGzipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gzip")).isEmpty())
            GTEST_SKIP() << "gzip command-line tool not installed";
        ASSERT_TRUE(dir.isValid());
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(HttpCommUtilGzipTest, CompressedOutputIsReadByTheGzipTool)
{
    const QByteArray inputs[] = {QByteArray("x"), sampleText(20000),
                                 QByteArray::fromHex("00ff10207f80fe")};
    for (const QByteArray &input : inputs) {
        const QByteArray packed = HttpCommUtil::gzipCompress(input);
        ASSERT_GE(packed.size(), 18);
        EXPECT_EQ(packed.left(3), QByteArray::fromHex("1f8b08"));
        const QString path = writeFile(QStringLiteral("packed.gz"), packed);
        EXPECT_EQ(runGzip({QStringLiteral("-dc"), path}), input);
        EXPECT_EQ(HttpCommUtil::gzipUncompress(packed), input);
    }
}

TEST_F(HttpCommUtilGzipTest, StreamOfTheGzipToolIsDecoded)
{
    const QByteArray input = sampleText(5000);
    const QString path = writeFile(QStringLiteral("plain.txt"), input);
    const QByteArray packed = runGzip({QStringLiteral("-c"), QStringLiteral("-9"), path});
    EXPECT_EQ(HttpCommUtil::gzipUncompress(packed), input);
}

TEST(HttpCommUtilGzip, EmptyInEmptyOut)
{
    EXPECT_TRUE(HttpCommUtil::gzipCompress(QByteArray()).isEmpty());
    EXPECT_TRUE(HttpCommUtil::gzipUncompress(QByteArray()).isEmpty());
}

TEST(HttpCommUtilGzip, OnlyTheFirstMemberIsDecoded)
{
    const QByteArray first = sampleText(100);
    const QByteArray both = HttpCommUtil::gzipCompress(first) + HttpCommUtil::gzipCompress("second");
    EXPECT_EQ(HttpCommUtil::gzipUncompress(both), first);
}

TEST(HttpCommUtilGzip, TruncatedStreamYieldsItsBeginning)
{
    const QByteArray input = sampleText(40000);
    const QByteArray packed = HttpCommUtil::gzipCompress(input);
    const QByteArray decoded = HttpCommUtil::gzipUncompress(packed.left(packed.size() / 2));
    EXPECT_FALSE(decoded.isEmpty());
    EXPECT_LT(decoded.size(), input.size());
    EXPECT_TRUE(input.startsWith(decoded));
}

TEST(HttpCommUtilGzip, OtherFormatsYieldNothing)
{
    const QByteArray input = sampleText(100);
    // qCompress: a four-byte length, then a zlib-wrapped stream.
    const QByteArray zlibWrapped = qCompress(input).mid(4);
    const QByteArray cases[] = {
        zlibWrapped,
        QByteArray("{\"instrumentID\":\"rb2405\"}"),
        QByteArray::fromHex("1f8b"),
    };
    for (const QByteArray &packed : cases)
        EXPECT_TRUE(HttpCommUtil::gzipUncompress(packed).isEmpty()) << packed.toHex().toStdString();
}

TEST(HttpCommUtilGzip, OutputBeyondOneBufferIsReturnedWhole)
{
    const QByteArray pattern = sampleText(20000);
    const qint64 size = HttpCommUtil::uncompressBufferSize + 10 * 1024 * 1024 + 123;
    const auto chunkAt = [&pattern](qint64 offset) {
        const int start = int(offset % pattern.size());
        QByteArray chunk = pattern.mid(start);
        while (chunk.size() < (1 << 20))
            chunk += pattern;
        return chunk;
    };
    const QByteArray decoded = HttpCommUtil::gzipUncompress(gzipOfGenerated(size, chunkAt));
    ASSERT_EQ(decoded.size(), size);
    for (qint64 offset = 0; offset < size; offset += 7 * 1024 * 1024 + 17) {
        const QByteArray expected = chunkAt(offset).left(64);
        EXPECT_EQ(decoded.mid(int(offset), expected.size()), expected.left(int(qMin<qint64>(64, size - offset))));
    }
}

TEST(HttpCommUtilGzip, OutputBeyondTheCapIsRefused)
{
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray packed = gzipOfGenerated(HttpCommUtil::maxUncompressedSize + 1,
                                              [&zeros](qint64) { return zeros; });
    EXPECT_TRUE(HttpCommUtil::gzipUncompress(packed).isEmpty());
}
