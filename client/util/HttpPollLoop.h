#pragma once

#include "util/HttpTransferRunner.h"

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Tulvane {
namespace Http {

// Runs curl transfers on a thread of its own, without a Qt event loop: the
// multi handle waits on its sockets and timers itself (curl_multi_poll) and
// is woken when work is posted. Its transfers share the multi handle's
// connection cache, so a server that keeps a connection open serves the next
// transfer to it on that connection. A failure of the multi handle ends
// every transfer it runs, each with that failure: none is left waiting.
//
// Threads: post() and close() from any thread but the loop's own; the posted
// work, add() and remove() (HttpTransferRunner) and every end reported run on
// the loop's thread, one at a time in the order posted.
class HttpPollLoop : public HttpTransferRunner
{
public:
    // Starts the thread.
    HttpPollLoop();
    // close().
    ~HttpPollLoop() override;

    HttpPollLoop(const HttpPollLoop &) = delete;
    HttpPollLoop &operator=(const HttpPollLoop &) = delete;

    // Runs work on the loop's thread; false (the work dropped) once closed.
    bool post(std::function<void()> work);
    // Refuses later work, runs what was posted and then `last`, ends the
    // thread and waits for it. The transfers still running when `last`
    // returns are dropped unreported. Once; later calls do nothing.
    void close(std::function<void()> last = {});
    // Whether the calling thread is the loop's.
    bool onLoopThread() const;

    bool add(CURL *easy, Finished finished) override;
    void remove(CURL *easy) override;

private:
    struct Ended
    {
        CURL *easy;
        CURLcode result;
        CURLMcode multiResult;
    };

    void run();
    // The work posted so far, and whether the loop is to end after it.
    bool takePosted(std::deque<std::function<void()>> *work);
    void drive();
    void report(const std::deque<Ended> &ended);
    void failAll(CURLMcode multiResult);

    CURLM *m_multi = nullptr;
    bool m_broken = false;

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_posted;
    std::function<void()> m_last;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace Http
} // namespace Tulvane
