/*
 * Runs HTTP exchanges as work posted to one loop thread. submit posts a start, which files the
 * transfer and its done under a fresh number; completion takes that entry out and hands over the
 * answer, and exchange wraps this in a blocking wait. The map and the counter have no lock, so
 * they rely on being touched on the loop's thread.
 */
#include "util/HttpService.h"

#include "util/CurlGlobal.h"
#include "util/ExitOrder.h"
#include "util/HttpPollLoop.h"

#include <condition_variable>
#include <mutex>

namespace Tulvane {
namespace Http {

namespace {

const char *const kClosedReason = "传输未开始：程序正在退出";

} // namespace

HttpService &HttpService::instance()
{
    // Never made again once closed: a manager's destructor that sends at
    // exit gets its failure at once.
    static HttpService service;
    static std::once_flag registered;
    std::call_once(registered, [] {
        ExitOrder::registerTeardown(
            ExitOrder::HttpServicePlace, [] {}, [] { service.close(); });
    });
    return service;
}

HttpService::HttpService()
    : m_loop(std::make_unique<HttpPollLoop>())
{
}

HttpService::~HttpService()
{
    close();
}

HttpTransfer::Answer HttpService::closedAnswer(const QString &reason)
{
    HttpTransfer::Answer answer;
    answer.end = HttpTransfer::End::Failed;
    answer.reason = reason;
    return answer;
}

void HttpService::submit(HttpTransfer::Request request, HttpTransfer::Limits limits, Done done)
{
    // Posted whole: the work is the only thing that crosses to the thread.
    auto shared = std::make_shared<Done>(std::move(done));
    // The callback is moved out of shared only when the work runs, so after a refused post it is
    // still there to call.
    const bool posted = m_loop->post([this, request, limits, shared]() mutable {
        start(++m_next, std::move(request), limits, std::move(*shared));
    });
    if (!posted)
        (*shared)(closedAnswer(QString::fromUtf8(kClosedReason)));
}

void HttpService::start(quint64 id, HttpTransfer::Request request, HttpTransfer::Limits limits, Done done)
{
    auto transfer = std::make_unique<HttpTransfer>(std::move(request), limits);
    HttpTransfer *started = transfer.get();
    // The map gets a copy of done, since the failure path below still calls the original after
    // erasing the entry.
    m_transfers.emplace(id, std::make_pair(std::move(transfer), done));
    const bool running = started->start(*m_loop, [this, id](const HttpTransfer::Answer &answer) {
        const auto found = m_transfers.find(id);
        if (found == m_transfers.end())
            return;
        // Taken out first, because erasing destroys the entry together with its transfer.
        const Done finished = std::move(found->second.second);
        m_transfers.erase(found);
        finished(answer);
    });
    if (!running) {
        const HttpTransfer::Answer answer = closedAnswer(started->setUpError());
        m_transfers.erase(id);
        done(answer);
    }
}

HttpTransfer::Answer HttpService::exchange(HttpTransfer::Request request, HttpTransfer::Limits limits)
{
    // Waiting here would block the very thread that has to deliver the answer.
    if (m_loop->onLoopThread())
        return closedAnswer(QStringLiteral("传输未开始：不能在HTTP线程上等待应答"));
    struct Waiter
    {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        HttpTransfer::Answer answer;
    };
    // Shared with the callback, so the mutex outlives its unlock there even if the waiter has
    // already returned.
    const auto waiter = std::make_shared<Waiter>();
    submit(std::move(request), limits, [waiter](const HttpTransfer::Answer &answer) {
        std::lock_guard<std::mutex> lock(waiter->mutex);
        waiter->answer = answer;
        waiter->done = true;
        waiter->answered.notify_all();
    });
    // Locked only after submit, which may run the callback on this thread; the wait then finds
    // done set and returns at once.
    std::unique_lock<std::mutex> lock(waiter->mutex);
    waiter->answered.wait(lock, [&waiter] { return waiter->done; });
    return waiter->answer;
}

void HttpService::close()
{
    if (m_closed.exchange(true))
        return;
    m_loop->close([this] { abortAll(); });
    // No thread of the client runs a transfer any more.
    CurlGlobal::cleanUp();
}

void HttpService::abortAll()
{
    std::map<quint64, std::pair<std::unique_ptr<HttpTransfer>, Done>> running;
    // Emptied before any callback runs, so none of them can disturb the loop below.
    running.swap(m_transfers);
    for (auto &entry : running) {
        // The transfer goes first, so it can't complete after its done has reported the abort.
        entry.second.first.reset();
        entry.second.second(closedAnswer(QStringLiteral("传输已中止：程序正在退出")));
    }
}

} // namespace Http
} // namespace Tulvane
