#pragma once

// Stand-in for trimming a process's working set (EmptyWorkingSet on
// Windows), of the memory the process holds but does not use: the C
// library's allocator keeps the pages of the memory it freed, in one arena
// per thread that allocated, until the system runs short of memory (a
// session's 36 MB of heap in use came with 24 MB freed once its first chart
// closed). Those pages are the process's own (Private_Dirty); letting them
// go is memory the machine gets back.
//
// The code of the program and its libraries is not let go: its pages are
// clean copies of files that the page cache keeps whatever the process does,
// so dropping them from the process's map lowers its resident figure
// without freeing any memory, and the next use maps them again (a chart's
// first frame runs the software GL driver's shader compiler again).
//
// Any thread. The allocator locks each arena while it trims it: a thread
// allocating from that arena meanwhile waits.
class WorkingSet
{
public:
    // Lets the free pages of every arena of the heap go; whether any went.
    static bool trim();
};
