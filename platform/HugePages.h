#pragma once

#include <cstddef>

// A large buffer that is written through once (an inflated payload, the copy
// of a text that is read in place) costs a page fault on the first write to
// each of its 4 KB pages: 8,192 of them for 32 MiB, about a tenth of a second
// on a virtual machine, more than inflating or reading the text itself. The
// kernel's transparent huge pages back such a buffer with 2 MB pages when
// asked to, one fault each. Windows has no counterpart that needs no
// privilege, so there the advice is a no-op.
class HugePages
{
public:
    // Smaller buffers are left alone: their pages are few, and a huge page
    // of mostly unused room would cost more memory than it saves in faults.
    static constexpr std::size_t adviseFromBytes = 4 * 1024 * 1024;

    // Asks that the whole 2 MB pages inside [data, data + size) be huge pages
    // from their first write on. Call it before writing the buffer; pages
    // already written stay as they are. Nothing happens below
    // adviseFromBytes or where the kernel does not offer huge pages.
    static void advise(void *data, std::size_t size);
};
