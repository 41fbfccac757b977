#include "platform/HeapSettings.h"

#include <malloc.h>

bool HeapSettings::returnLargeBlocks()
{
    // A fixed threshold also stops the allocator from moving it.
    return mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes)) == 1;
}
