#include "util/HttpPollLoop.h"

#include <chrono>
#include <vector>

namespace Tulvane {
namespace Http {

namespace {

// Idle connections kept for later transfers, all servers together: the
// client talks to two market servers and a few services.
constexpr long kMaxIdleConnections = 8;
// The longest wait between two looks at the posted work; a post wakes the
// wait at once.
constexpr int kPollMs = 1000;
// After a failure of the wait itself, so that a lasting one does not spin.
constexpr auto kPauseAfterFailure = std::chrono::milliseconds(100);

} // namespace

HttpPollLoop::HttpPollLoop()
{
    m_multi = curl_multi_init();
    m_broken = !m_multi || curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections) != CURLM_OK;
    m_thread = std::thread([this] { run(); });
}

HttpPollLoop::~HttpPollLoop()
{
    close();
}

bool HttpPollLoop::post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closing)
        return false;
    m_posted.push_back(std::move(work));
    // Under the lock: the loop lets go of the multi handle only after it saw
    // the loop closing, and no wake-up comes after that.
    if (m_multi)
        curl_multi_wakeup(m_multi);
    return true;
}

void HttpPollLoop::close(std::function<void()> last)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closing)
            return;
        m_closing = true;
        m_last = std::move(last);
        if (m_multi)
            curl_multi_wakeup(m_multi);
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool HttpPollLoop::onLoopThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

bool HttpPollLoop::add(CURL *easy, Finished finished)
{
    return !m_broken && addTo(m_multi, easy, std::move(finished));
}

void HttpPollLoop::remove(CURL *easy)
{
    removeFrom(m_multi, easy);
}

bool HttpPollLoop::takePosted(std::deque<std::function<void()>> *work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    work->swap(m_posted);
    if (m_closing && m_last) {
        work->push_back(std::move(m_last));
        m_last = nullptr;
    }
    return m_closing;
}

void HttpPollLoop::run()
{
    for (;;) {
        std::deque<std::function<void()>> work;
        const bool closing = takePosted(&work);
        for (const std::function<void()> &item : work)
            item();
        if (closing)
            break;
        drive();
        if (m_broken) {
            std::this_thread::sleep_for(kPauseAfterFailure);
            continue;
        }
        const CURLMcode waited = curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
        if (waited != CURLM_OK) {
            failAll(waited);
            std::this_thread::sleep_for(kPauseAfterFailure);
        }
    }
    for (const auto &running : m_running)
        curl_multi_remove_handle(m_multi, running.first);
    m_running.clear();
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

void HttpPollLoop::drive()
{
    if (m_broken)
        return;
    int running = 0;
    const CURLMcode performed = curl_multi_perform(m_multi, &running);
    // A multi handle that failed drives nothing any more: waiting on it
    // would leave every transfer to its deadline, or for ever.
    if (performed != CURLM_OK) {
        failAll(performed);
        return;
    }
    std::deque<Ended> ended;
    int queued = 0;
    while (const CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
            ended.push_back({message->easy_handle, message->data.result, CURLM_OK});
    }
    report(ended);
}

void HttpPollLoop::failAll(CURLMcode multiResult)
{
    std::deque<Ended> ended;
    for (const auto &running : m_running)
        ended.push_back({running.first, CURLE_OK, multiResult});
    report(ended);
}

// Outside every call into curl: a receiver may remove or destroy transfers.
void HttpPollLoop::report(const std::deque<Ended> &ended)
{
    for (const Ended &end : ended) {
        const Finished finished = takeEnded(m_multi, end.easy);
        if (finished)
            finished(end.result, end.multiResult);
    }
}

} // namespace Http
} // namespace Tulvane
