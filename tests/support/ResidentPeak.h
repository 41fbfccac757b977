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

private:
    qint64 m_base = 0;
};
