#pragma once

#include <QtGlobal>

// The most the process had resident since reset(), above what it had then,
// from the kernel's high-water mark (reset through /proc/self/clear_refs).
// A memory figure for benchmarks, never for a test's verdict: it depends on
// the allocator and on everything else the process does meanwhile.
class ResidentPeak
{
public:
    // False when the kernel does not let the mark be reset.
    bool reset();
    qint64 growth() const;
    // The most address space the process held (VmPeak) above what it held
    // at reset(). The kernel's mark cannot be reset: it counts from the
    // process's start (a forked child's from the fork), so the figure is a
    // fresh child's own only.
    qint64 addressGrowth() const;

private:
    qint64 m_base = 0;
    qint64 m_addressBase = 0;
};
