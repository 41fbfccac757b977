#pragma once

#include <cstddef>

// Stand-in for trimming a process's working set (EmptyWorkingSet on
// Windows): pages the process holds but does not use stay resident until
// the system runs short of memory. The code of the program and its
// libraries stays however long ago it last ran: a software GL driver's
// shader compiler (llvmpipe's LLVM, some 54 MB of code) runs while a
// chart's GL context builds its programs and then no more, yet was a
// quarter of a session's resident memory for the rest of the run. The C
// library's allocator keeps the pages of the memory it freed, in one arena
// per thread that allocated (a session's 36 MB of heap in use came with 24
// MB freed).
//
// Any thread; it reads /proc/self/smaps, a few milliseconds.
class WorkingSet
{
public:
    // Lets go the resident pages of every executable mapping of a file that
    // the process has not written (its code: nothing it holds is lost, and a
    // page runs again at the cost of a minor fault from the page cache) and
    // the pages of the heap's freed memory; returns how many bytes of code
    // were resident. Writable mappings, and mappings with pages of the
    // process's own (relocated or written), are left alone; a library's
    // code is let go only while the library is held loaded and the range is
    // still its own, so a range unloaded meanwhile and mapped again as other
    // memory never loses its pages.
    static std::size_t trim();
};
