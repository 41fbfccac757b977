#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Runs each fetch on a standard thread of its own, so that a fetch held for
// its full timeout holds back no other and the hand-over of its task is one
// ThreadSanitizer can follow (a Qt pool's queue it cannot see). Threads
// whose fetch ended are joined when the next fetch starts.
//
// The owner going waits for the fetches still running for endWait at the
// most (defaultEndWait unless given), not for their HTTP timeouts (two
// requests of up to 40 s each): an engine ended outside the program's exit,
// whose transport nobody cuts short, must not hang for 80 s. A fetch still
// running then is left to end on its own thread; it touches nothing of the
// owner's (its task holds copies and a poster that finds the engine gone),
// and its thread is detached, never destroyed while joinable.
//
// Threads: run and the destructor from the owner's thread; each fetch on its
// own.
class FetchThreads
{
public:
    static constexpr std::chrono::milliseconds defaultEndWait{1000};

    explicit FetchThreads(std::chrono::milliseconds endWait = defaultEndWait);
    FetchThreads(const FetchThreads &) = delete;
    FetchThreads &operator=(const FetchThreads &) = delete;
    ~FetchThreads();

    void run(std::function<void()> fetch);

private:
    // What the fetching threads share with the owner, and outlive it with.
    struct Ends
    {
        std::mutex mutex;
        std::condition_variable ended;
        // Fetches ended whose threads are not joined yet, by number.
        std::vector<unsigned> done;
    };
    struct Running
    {
        unsigned number = 0;
        std::thread thread;
    };

    // The caller holds m_ends->mutex.
    void joinEnded();

    const std::chrono::milliseconds m_endWait;
    const std::shared_ptr<Ends> m_ends = std::make_shared<Ends>();
    std::vector<Running> m_running;
    unsigned m_next = 0;
};
