#include "localCondOrder/manager/FetchThreads.h"

#include <algorithm>

FetchThreads::~FetchThreads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Running &running : m_running)
        running.thread.join();
}

void FetchThreads::run(std::function<void()> fetch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    joinEnded();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([fetch = std::move(fetch), ended] {
        fetch();
        ended->store(true, std::memory_order_release);
    });
    m_running.push_back({std::move(thread), std::move(ended)});
}

void FetchThreads::joinEnded()
{
    const auto firstEnded = std::partition(m_running.begin(), m_running.end(), [](const Running &running) {
        return !running.ended->load(std::memory_order_acquire);
    });
    for (auto it = firstEnded; it != m_running.end(); ++it)
        it->thread.join();
    m_running.erase(firstEnded, m_running.end());
}
