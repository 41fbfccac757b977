#include "util/ZipArchiveReader.h"

#include "support/TestZipArchive.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 kBudget = 1024 * 1024;

// Room for everything a read of a small entry needs, and far less than any
// claim the reader must not allocate.
constexpr rlim_t kAddressSpaceRoom = 256 * 1024 * 1024;

// Caps the process's address space a little above what it maps now, so that
// allocating a claim of a gigabyte fails even where the memory would never
// be touched; false when the cap cannot be set.
[[maybe_unused]] bool capAddressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return false;
    bool parsed = false;
    const rlim_t mappedPages = statm.readLine().split(' ').value(0).toULongLong(&parsed);
    if (!parsed)
        return false;
    const rlimit limit{mappedPages * rlim_t(::sysconf(_SC_PAGESIZE)) + kAddressSpaceRoom, RLIM_INFINITY};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

TEST(ZipArchiveReaderTest, ReadsStoredAndDeflatedEntriesWithTheirNames)
{
    TestZipArchive archive;
    archive.addFile("a.txt", "stored text", false);
    archive.addFile("dir/b.txt", QByteArray(5000, 'b'));
    archive.addDirectory("dir/");
    archive.addSymLink("link", "/etc/passwd");
    archive.addFile("empty", QByteArray());
    const QByteArray bytes = archive.build();

    ZipArchiveReader reader(bytes, kBudget);
    ASSERT_TRUE(reader.readDirectory()) << reader.errorText().toStdString();
    ASSERT_EQ(reader.entries().size(), 5);
    const QList<ZipArchiveReader::Entry> &entries = reader.entries();
    EXPECT_EQ(entries[1].rawName, QByteArray("dir/b.txt"));
    EXPECT_TRUE(entries[2].isDir);
    EXPECT_TRUE(entries[3].isSymLink);
    EXPECT_FALSE(entries[0].isSymLink);

    const QByteArray expected[] = {"stored text", QByteArray(5000, 'b'), QByteArray(),
                                   "/etc/passwd", QByteArray()};
    for (int i = 0; i < entries.size(); ++i) {
        QByteArray data;
        EXPECT_TRUE(reader.readEntry(entries[i], &data)) << i;
        EXPECT_EQ(data, expected[i]) << i;
    }
}

TEST(ZipArchiveReaderTest, RefusesEntriesThatLie)
{
    struct Case
    {
        std::string name;
        std::function<void(TestZipArchive::Entry &)> spoil;
    };
    const Case cases[] = {
        {"inflates beyond its claimed size", [](TestZipArchive::Entry &e) { e.size = 10; }},
        {"inflates short of its claimed size", [](TestZipArchive::Entry &e) { e.size += 1; }},
        {"wrong CRC", [](TestZipArchive::Entry &e) { e.crc32 ^= 0x80; }},
        {"data cut short", [](TestZipArchive::Entry &e) { e.payload.chop(3); }},
        {"unknown method", [](TestZipArchive::Entry &e) { e.method = 12; }},
        {"stored data longer than claimed",
         [](TestZipArchive::Entry &e) {
             e.method = 0;
             e.payload = QByteArray(int(e.size) + 1, 'x');
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestZipArchive archive;
        archive.addFile("a.txt", QByteArray(3000, 'a'));
        c.spoil(archive.entries()[0]);
        const QByteArray bytes = archive.build();
        ZipArchiveReader reader(bytes, kBudget);
        ASSERT_TRUE(reader.readDirectory());
        QByteArray data;
        EXPECT_FALSE(reader.readEntry(reader.entries().first(), &data));
        EXPECT_TRUE(data.isEmpty());
        EXPECT_FALSE(reader.errorText().isEmpty());
    }
}

TEST(ZipArchiveReaderTest, InflatingStopsAtTheClaimedSize)
{
    // 3 GiB of zeros claimed as 10 bytes: refused after 11 bytes of output.
    TestZipArchive archive;
    TestZipArchive::Entry entry;
    entry.name = "bomb";
    entry.payload = TestZipArchive::deflatedZeros(3LL << 30);
    entry.size = 10;
    archive.addEntry(entry);
    const QByteArray bytes = archive.build();
    ZipArchiveReader reader(bytes, kBudget);
    ASSERT_TRUE(reader.readDirectory());
    QByteArray data;
    EXPECT_FALSE(reader.readEntry(reader.entries().first(), &data));
}

// Claims near the largest byte array, within a 2 GiB budget, over a few
// real bytes: each is a refusal with its reason, and nothing the size of the
// claim is ever allocated.
TEST(ZipArchiveReaderTest, HugeClaimsAreRefusedWithoutAllocatingThem)
{
    constexpr qint64 kTwoGiB = 2LL << 30;
    for (const quint32 claim : {0x7FFFFFE6u, 0x7FFFFFF0u, 0x7FFFFFFEu, 0x40000001u}) {
        SCOPED_TRACE(claim);
        TestZipArchive archive;
        archive.addFile("VorbekClient", "small");
        archive.entries()[0].size = claim;
        const QByteArray bytes = archive.build();
        ZipArchiveReader reader(bytes, kTwoGiB);
        EXPECT_FALSE(reader.readDirectory());
        EXPECT_TRUE(reader.errorText().contains(QStringLiteral("超过单个文件的上限")))
            << reader.errorText().toStdString();
    }

    // A claim within the entry limit over an entry that inflates to little:
    // refused for what it is, read in a child process whose address space has
    // no room for the claim. The child ends with 0 when the entry is refused
    // as damaged, 1 on any other outcome (a claim allocated shows as memory
    // running short), 2 when it cannot cap its address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any cap leaves";
#else
    TestZipArchive archive;
    archive.addFile("VorbekClient", "small");
    archive.entries()[0].size = quint32(ZipArchiveReader::kMaxEntrySize);
    const QByteArray bytes = archive.build();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!capAddressSpace()) {
                std::fprintf(stderr, "cannot cap the address space\n");
                std::_Exit(2);
            }
            ZipArchiveReader reader(bytes, kTwoGiB);
            QByteArray data;
            const bool read = reader.readDirectory() && reader.readEntry(reader.entries().first(), &data);
            const bool refused = !read && reader.errorText().contains(QStringLiteral("无法解压"));
            std::fprintf(stderr, "%s\n", reader.errorText().toUtf8().constData());
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "无法解压");
#endif
}

TEST(ZipArchiveReaderTest, BudgetCoversClaimedAndInflatedSizes)
{
    TestZipArchive archive;
    archive.addFile("a", QByteArray(600, 'a'));
    archive.addFile("b", QByteArray(600, 'b'));
    const QByteArray bytes = archive.build();

    ZipArchiveReader tooSmall(bytes, 1000);
    EXPECT_FALSE(tooSmall.readDirectory());

    ZipArchiveReader enough(bytes, 1200);
    ASSERT_TRUE(enough.readDirectory());
    QByteArray data;
    EXPECT_TRUE(enough.readEntry(enough.entries()[0], &data));
    EXPECT_TRUE(enough.readEntry(enough.entries()[1], &data));
    // Reading an entry again counts again.
    EXPECT_FALSE(enough.readEntry(enough.entries()[0], &data));
}

TEST(ZipArchiveReaderTest, RefusesWhatIsNoArchive)
{
    const QByteArray bodies[] = {QByteArray(), QByteArray("PK\x05\x06"), QByteArray("<html></html>"),
                                 // A directory that points past its own end.
                                 QByteArray("PK\x05\x06\0\0\0\0\1\0\1\0\xff\0\0\0\0\0\0\0\0\0", 22)};
    for (const QByteArray &body : bodies) {
        ZipArchiveReader reader(body, kBudget);
        EXPECT_FALSE(reader.readDirectory()) << body.toHex().constData();
    }
}

} // namespace
