#include "platform/WorkingSet.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A field of a /proc file of "Name: value kB" lines, in kB.
long fieldKiB(const char *path, const char *field)
{
    long kiB = 0;
    if (FILE *file = std::fopen(path, "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, field, std::strlen(field)) == 0)
                kiB = std::atol(line + std::strlen(field));
        }
        std::fclose(file);
    }
    return kiB;
}

// The resident kB of the code mappings of files whose path holds `name`.
long codeKiB(const char *name)
{
    long kiB = 0;
    bool counted = false;
    if (FILE *smaps = std::fopen("/proc/self/smaps", "r")) {
        char line[4352];
        while (std::fgets(line, sizeof line, smaps)) {
            unsigned long begin = 0;
            unsigned long end = 0;
            char perms[8] = {};
            if (std::sscanf(line, "%lx-%lx %7s", &begin, &end, perms) == 3)
                counted = std::strcmp(perms, "r-xp") == 0 && std::strstr(line, name);
            else if (counted && std::strncmp(line, "Rss:", 4) == 0)
                kiB += std::atol(line + 4);
        }
        std::fclose(smaps);
    }
    return kiB;
}

int written = 0;

// The code the process runs stays resident: its pages are clean copies of
// files the page cache keeps anyway, and dropping them from the map would
// free nothing. What the process wrote (its data, its heap) stays as well.
TEST(WorkingSetTest, TheCodeStaysWhereItRuns)
{
    written = 41;
    const std::vector<char> kept(1 << 20, 'x');
    EXPECT_EQ(QString::number(12345).toInt(), 12345);
    const long libraryBefore = codeKiB("libQt5Core");
    ASSERT_GT(libraryBefore, 0);
    WorkingSet::trim();
    EXPECT_GE(codeKiB("libQt5Core"), libraryBefore);
    EXPECT_EQ(++written, 42);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 'x'), 1 << 20);
}

// The pages of heap memory freed below memory still in use go back, which
// the allocator alone keeps.
TEST(WorkingSetTest, TheHeapsFreedPagesGoBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers put an allocator of their own in place of the C library's";
#endif
    constexpr int blocks = 8192;
    std::vector<std::unique_ptr<char[]>> heap;
    for (int n = 0; n < blocks; ++n) {
        heap.emplace_back(new char[4000]);
        std::memset(heap.back().get(), 1, 4000);
    }
    // The last block holds the heap's top in place.
    for (int n = 0; n + 1 < blocks; ++n)
        heap[std::size_t(n)].reset();
    const long before = fieldKiB("/proc/self/status", "RssAnon:");
    const long ownBefore = fieldKiB("/proc/self/smaps_rollup", "Private_Dirty:");
    EXPECT_TRUE(WorkingSet::trim());
    EXPECT_LT(fieldKiB("/proc/self/status", "RssAnon:"), before - 16 * 1024);
    // The process's own memory, not only its resident figure.
    EXPECT_LT(fieldKiB("/proc/self/smaps_rollup", "Private_Dirty:"), ownBefore - 16 * 1024);
    EXPECT_EQ(heap.back()[3999], 1);
}

} // namespace
