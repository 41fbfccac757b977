#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Runs one view's blocking registration calls on the global thread pool one
// after the other, never two at once and in the order given, so that a
// deregistration queued by a destroyed view follows the registration still in
// flight. Held by shared pointer: the pool task keeps the queue alive until
// it has run every job. submit from any thread.
class QuoteTaskQueue : public std::enable_shared_from_this<QuoteTaskQueue>
{
public:
    static std::shared_ptr<QuoteTaskQueue> create();

    void submit(std::function<void()> job);

private:
    QuoteTaskQueue() = default;
    void drain();

    std::mutex lock;
    std::deque<std::function<void()>> jobs;
    bool running = false;
};
