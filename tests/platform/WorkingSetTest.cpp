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

// A field of /proc/self/status, in kB.
long statusKiB(const char *field)
{
    long kiB = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, field, std::strlen(field)) == 0)
                kiB = std::atol(line + std::strlen(field));
        }
        std::fclose(status);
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

// The code the process ran leaves its resident set and runs again as it
// did; what the process wrote (its data, its heap) stays as it was.
TEST(WorkingSetTest, CodeGoesAndRunsAgain)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory and allocator are no part of the program's own";
#endif
    written = 41;
    const std::vector<char> kept(1 << 20, 'x');
    const long before = statusKiB("RssFile:");
    const long libraryBefore = codeKiB("libQt5Core");
    EXPECT_GT(WorkingSet::trim(), std::size_t(0));
    EXPECT_LT(statusKiB("RssFile:"), before);
    // A shared library's code as well as the program's.
    EXPECT_GT(libraryBefore, 0);
    EXPECT_LT(codeKiB("libQt5Core"), libraryBefore);
    EXPECT_EQ(++written, 42);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 'x'), 1 << 20);
    EXPECT_EQ(QString::number(12345).toInt(), 12345);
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
    const long before = statusKiB("RssAnon:");
    WorkingSet::trim();
    EXPECT_LT(statusKiB("RssAnon:"), before - 16 * 1024);
    EXPECT_EQ(heap.back()[3999], 1);
}

} // namespace
