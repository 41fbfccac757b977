#include "platform/HeapSettings.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// A large block has pages of its own while it lives and gives them back when
// freed, the second time as the first: freeing the first does not turn the
// next one into heap memory that stays with the process.
TEST(HeapSettingsTest, LargeBlocksGoBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers put an allocator of their own in place of the C library's";
#endif
    ASSERT_TRUE(HeapSettings::returnLargeBlocks());
    const std::size_t size = 8 * 1024 * 1024;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::size_t before = mallinfo2().hblkhd;
        auto *volatile block = static_cast<char *>(std::malloc(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, round + 1, size);
        EXPECT_GE(mallinfo2().hblkhd, before + size);
        std::free(block);
        EXPECT_EQ(mallinfo2().hblkhd, before);
    }
}

} // namespace
