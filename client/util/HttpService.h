#pragma once

#include "util/HttpTransfer.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace Tulvane {
namespace Http {

class HttpPollLoop;

// The client's HTTP exchanges, every one of them run on one thread of the
// service's own (HttpPollLoop): the exchanges of all threads share its
// connections, so a market server that keeps a connection open serves the
// next snapshot or bar request on it instead of a new one each time. A thread
// that needs the answer waits for it without running any of its own events
// (exchange): nothing of the waiting thread runs inside the wait, and an
// answer is handed over the moment it is there.
//
// The process-wide service starts on first use; the exit order closes it
// before any manager's thread is stopped, so that a thread waiting for an
// answer is let go at once instead of at its deadline, and libcurl is
// cleaned up behind it. Closed, it ends every exchange at once as failed
// ("程序正在退出"), without a request.
//
// Threads: submit, exchange and close from any thread but the service's own;
// a submission's done runs on the service's thread.
class HttpService
{
public:
    using Done = std::function<void(const HttpTransfer::Answer &answer)>;

    static HttpService &instance();

    HttpService();
    // Closes.
    ~HttpService();
    HttpService(const HttpService &) = delete;
    HttpService &operator=(const HttpService &) = delete;

    // Starts the exchange; done runs once, on the service's thread (on the
    // caller's, before this returns, when the service is closed).
    void submit(HttpTransfer::Request request, HttpTransfer::Limits limits, Done done);
    // Waits for the exchange's answer on the calling thread, running none of
    // its events meanwhile.
    HttpTransfer::Answer exchange(HttpTransfer::Request request, HttpTransfer::Limits limits);
    // Ends every exchange still running as failed, refuses later ones, ends
    // the thread and cleans libcurl up. Once; later calls do nothing.
    void close();

private:
    void start(quint64 id, HttpTransfer::Request request, HttpTransfer::Limits limits, Done done);
    void abortAll();
    static HttpTransfer::Answer closedAnswer(const QString &reason);

    std::unique_ptr<HttpPollLoop> m_loop;
    // The exchanges running (service thread), by their number.
    std::map<quint64, std::pair<std::unique_ptr<HttpTransfer>, Done>> m_transfers;
    quint64 m_next = 0;
    std::atomic<bool> m_closed{false};
};

} // namespace Http
} // namespace Tulvane
