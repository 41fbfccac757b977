#pragma once

#include <QtGlobal>

#include <deque>

namespace Tulvane {
namespace Http {

// The pace of an answer over a sliding window: the bytes that came in the
// last window, measured from samples of the bytes received so far, each at
// the time it was taken. The window reaches back to the newest sample at
// least a window old, so it spans the window or a little more (up to the
// time between two samples): a pace just below a limit is seen below it as
// soon as a whole window has passed, however it bounces inside the window.
// (libcurl's own low-speed rule wants its moving average of a few seconds
// below the limit without a break for the whole window: an answer at
// 970-1,000 bytes a second against a limit of 1,024 bounced above it now and
// then and was ended after 209-263 s instead of 60.)
//
// A plain value: no clock of its own, one transfer, one thread.
class HttpPace
{
public:
    explicit HttpPace(qint64 windowMs);

    // The bytes received by `ms` milliseconds after the start; both never
    // decrease. The start itself is (0, 0).
    void add(qint64 ms, qint64 bytes);

    // A whole window has passed since the start.
    bool windowFull() const;
    // Over the window (its true span): the bytes that came, and how long.
    qint64 windowBytes() const;
    qint64 windowSpanMs() const;
    // Whether the window's average is below bytesPerSecond; false while the
    // window is not full.
    bool slowerThan(qint64 bytesPerSecond) const;
    // Bytes a second over the window; 0 while it is not full.
    double bytesPerSecond() const;

private:
    struct Sample
    {
        qint64 ms;
        qint64 bytes;
    };

    const qint64 m_windowMs;
    // A quarter second apart at least; an older one goes as soon as a newer
    // one is a window old.
    std::deque<Sample> m_samples;
    Sample m_now{0, 0};
};

} // namespace Http
} // namespace Tulvane
