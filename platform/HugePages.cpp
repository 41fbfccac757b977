#include "platform/HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void HugePages::advise(void *data, std::size_t size)
{
    if (!data || size < adviseFromBytes)
        return;
    static const std::uintptr_t pageBytes = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // madvise takes page-aligned ranges; the kernel itself picks the 2 MB
    // pages that lie wholly inside the range.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + pageBytes - 1) & ~(pageBytes - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(pageBytes - 1);
    if (end <= begin)
        return;
    // A refusal (no transparent huge pages in this kernel, or a range the
    // allocator did not map on its own) leaves the buffer as it was.
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}
