#pragma once

#include <cstddef>

// Stand-in for the way the Windows heap treats large blocks: a block of at
// least largeBlockBytes gets pages of its own, which go back to the system
// when the block is freed. The C library's allocator here raises that
// threshold to the size of every such block freed; from then on frame-sized
// blocks (the images, textures and framebuffers of a chart, 8 MB each at
// 1920 x 1080) come from the heap, and once freed their pages stay with the
// process however long it runs.
class HeapSettings
{
public:
    static constexpr std::size_t largeBlockBytes = 1024 * 1024;

    // Called once at start, before other threads run; false when the
    // allocator refused the setting.
    static bool returnLargeBlocks();
};
