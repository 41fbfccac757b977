/*
 * Gives each fetch a numbered thread and reaps it by that number. The last thing a thread does is
 * add its number to the shared done list, and the owner joins the listed threads when it starts
 * another fetch or goes.
 */
#include "localCondOrder/manager/FetchThreads.h"

#include <QString>

#include <algorithm>

#include <easylogging++.h>

FetchThreads::FetchThreads(std::chrono::milliseconds endWait)
    : m_endWait(endWait)
{
}

FetchThreads::~FetchThreads()
{
    std::unique_lock<std::mutex> lock(m_ends->mutex);
    const auto deadline = std::chrono::steady_clock::now() + m_endWait;
    // done holds only numbers not joined yet, so equal sizes mean no fetch is still running; with
    // none started the wait ends at once.
    m_ends->ended.wait_until(lock, deadline, [this] { return m_ends->done.size() == m_running.size(); });
    joinEnded();
    if (m_running.empty())
        return;
    LOG(WARNING) << QStringLiteral("时间条件单引擎结束时仍有%1个行情快照请求未返回，不再等待，其结果将被丢弃")
                        .arg(m_running.size());
    for (Running &running : m_running)
        running.thread.detach();
}

void FetchThreads::run(std::function<void()> fetch)
{
    std::lock_guard<std::mutex> lock(m_ends->mutex);
    joinEnded();
    const unsigned number = m_next++;
    // The thread captures ends, not this, so the mutex and list it reports to outlive the owner
    // after a detach.
    std::thread thread([fetch = std::move(fetch), ends = m_ends, number] {
        fetch();
        std::lock_guard<std::mutex> endLock(ends->mutex);
        ends->done.push_back(number);
        ends->ended.notify_all();
    });
    m_running.push_back({number, std::move(thread)});
}

void FetchThreads::joinEnded()
{
    std::vector<unsigned> &done = m_ends->done;
    const auto firstEnded = std::partition(m_running.begin(), m_running.end(), [&done](const Running &running) {
        return std::find(done.begin(), done.end(), running.number) == done.end();
    });
    // Joined under the lock: a thread whose number is in done has let go of
    // it and only returns.
    for (auto it = firstEnded; it != m_running.end(); ++it)
        it->thread.join();
    m_running.erase(firstEnded, m_running.end());
    done.clear();
}
