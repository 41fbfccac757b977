#include "util/HttpPace.h"

namespace Tulvane {
namespace Http {

namespace {

// Enough samples to place the window's start within a quarter second, few
// enough that a fast answer's thousands of pieces keep a handful.
constexpr qint64 kSampleStepMs = 250;

} // namespace

HttpPace::HttpPace(qint64 windowMs)
    : m_windowMs(windowMs)
    , m_samples{Sample{0, 0}}
{
}

void HttpPace::add(qint64 ms, qint64 bytes)
{
    m_now = Sample{ms, bytes};
    if (ms - m_samples.back().ms >= kSampleStepMs)
        m_samples.push_back(m_now);
    // The front stays the newest sample at least a window old.
    while (m_samples.size() > 1 && ms - m_samples[1].ms >= m_windowMs)
        m_samples.pop_front();
}

bool HttpPace::windowFull() const
{
    return windowSpanMs() >= m_windowMs;
}

qint64 HttpPace::windowBytes() const
{
    return m_now.bytes - m_samples.front().bytes;
}

qint64 HttpPace::windowSpanMs() const
{
    return m_now.ms - m_samples.front().ms;
}

bool HttpPace::slowerThan(qint64 bytesPerSecond) const
{
    return windowFull() && windowBytes() * 1000 < bytesPerSecond * windowSpanMs();
}

double HttpPace::bytesPerSecond() const
{
    return windowFull() ? double(windowBytes()) * 1000.0 / double(windowSpanMs()) : 0.0;
}

} // namespace Http
} // namespace Tulvane
