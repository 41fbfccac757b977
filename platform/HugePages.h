#pragma once

#include <cstddef>

// A large buffer that is written through once (an inflated payload, the copy
// of a text that is read in place) costs a page fault on the first write to
// each of its 4 KB pages: 8,192 of them for 32 MiB, about a tenth of a second
// on a virtual machine, more than inflating or reading the text itself. The
// kernel's transparent huge pages back such a buffer with 2 MB pages when
// asked to, one fault each. Windows has no counterpart that needs no
// privilege, so there the advice is a no-op.
//
// What it costs: the first write to a huge page takes all 2 MB of it, so an
// advised buffer written short of its end holds up to 2 MB it never wrote
// (a buffer grown for a body of unknown length, advised whole, holds the
// body and up to that much more: 50 answers of 5 MB without a length held
// about 60 MB more than with one). And room reserved is address space taken
// at once, written or not: room reserved up to a cap for every such body had
// cost 64 MiB of address space for 5 MB (50 of them: 3.4 GB), so such a
// buffer grows with what came, at most to twice that.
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
