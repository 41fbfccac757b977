#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Runs each fetch on a standard thread of its own, so that a fetch held for
// its full timeout holds back no other and the hand-over of its task is one
// ThreadSanitizer can follow (a Qt pool's queue it cannot see). Threads
// whose fetch ended are joined when the next fetch starts; the destructor
// waits for those still fetching.
//
// Threads: run from the owner's thread; each fetch on its own.
class FetchThreads
{
public:
    FetchThreads() = default;
    FetchThreads(const FetchThreads &) = delete;
    FetchThreads &operator=(const FetchThreads &) = delete;
    ~FetchThreads();

    void run(std::function<void()> fetch);

private:
    struct Running
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void joinEnded();

    std::mutex m_mutex;
    std::vector<Running> m_running;
};
