#include "util/HttpCurlLoop.h"

#include <QSocketNotifier>

#include <limits>
#include <vector>

namespace Tulvane {
namespace Http {

namespace {

// Idle connections kept for later transfers, all servers together; the
// client talks to two market servers and a few services.
constexpr long kMaxIdleConnections = 8;

} // namespace

HttpCurlLoop::HttpCurlLoop()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_multi = curl_multi_init();
    m_broken = !m_multi || curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &HttpCurlLoop::socketCallback) != CURLM_OK
               || curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this) != CURLM_OK
               || curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &HttpCurlLoop::timerCallback) != CURLM_OK
               || curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this) != CURLM_OK
               || curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections) != CURLM_OK;
}

HttpCurlLoop::~HttpCurlLoop()
{
    if (!m_multi)
        return;
    // Curl tells the timer and the sockets it lets go of while it cleans up:
    // they are still there.
    for (const auto &running : m_running)
        curl_multi_remove_handle(m_multi, running.first);
    m_running.clear();
    curl_multi_cleanup(m_multi);
}

bool HttpCurlLoop::add(CURL *easy, Finished finished)
{
    return !m_broken && addTo(m_multi, easy, std::move(finished));
}

void HttpCurlLoop::remove(CURL *easy)
{
    m_ended.erase(easy);
    removeFrom(m_multi, easy);
}

int HttpCurlLoop::socketCallback(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<HttpCurlLoop *>(self)->watch(socket, what);
    return 0;
}

int HttpCurlLoop::timerCallback(CURLM *, long timeoutMs, void *self)
{
    QTimer &timer = static_cast<HttpCurlLoop *>(self)->m_timer;
    // Curl is never called back from inside its own call: a timeout of 0
    // runs from the event loop like any other.
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(qMin<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
}

void HttpCurlLoop::watch(curl_socket_t socket, int what)
{
    const auto found = m_watches.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (found == m_watches.end())
            return;
        if (found->second.read)
            found->second.read->setEnabled(false);
        if (found->second.write)
            found->second.write->setEnabled(false);
        return;
    }
    Watch &watch = m_watches[socket];
    const bool reads = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool writes = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    const auto notifier = [this, socket](std::unique_ptr<QSocketNotifier> &slot, QSocketNotifier::Type type,
                                         int events) {
        if (slot)
            return;
        slot = std::make_unique<QSocketNotifier>(qintptr(socket), type);
        connect(slot.get(), &QSocketNotifier::activated, this, [this, socket, events] { act(socket, events); });
    };
    if (reads)
        notifier(watch.read, QSocketNotifier::Read, CURL_CSELECT_IN);
    if (writes)
        notifier(watch.write, QSocketNotifier::Write, CURL_CSELECT_OUT);
    if (watch.read)
        watch.read->setEnabled(reads);
    if (watch.write)
        watch.write->setEnabled(writes);
}

void HttpCurlLoop::act(curl_socket_t socket, int events)
{
    int running = 0;
    const CURLMcode result = curl_multi_socket_action(m_multi, socket, events, &running);
    // A multi handle that failed drives nothing any more: waiting on it
    // would leave every transfer to its deadline, or for ever. A socket it
    // no longer knows is only a late notification.
    if (result != CURLM_OK && result != CURLM_BAD_SOCKET) {
        failAll(result);
        return;
    }
    reportEnds();
}

void HttpCurlLoop::reportEnds()
{
    int queued = 0;
    while (const CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
            report(message->easy_handle, message->data.result, CURLM_OK);
    }
}

void HttpCurlLoop::failAll(CURLMcode multiResult)
{
    std::vector<CURL *> running;
    for (const auto &transfer : m_running)
        running.push_back(transfer.first);
    for (CURL *easy : running)
        report(easy, CURLE_OK, multiResult);
}

void HttpCurlLoop::report(CURL *easy, CURLcode result, CURLMcode multiResult)
{
    Finished finished = takeEnded(m_multi, easy);
    if (!finished)
        return;
    const quint64 number = ++m_reports;
    m_ended[easy] = Ended{number, std::move(finished), result, multiResult};
    QMetaObject::invokeMethod(this, [this, easy, number] { deliver(easy, number); }, Qt::QueuedConnection);
}

void HttpCurlLoop::deliver(CURL *easy, quint64 report)
{
    const auto found = m_ended.find(easy);
    if (found == m_ended.end() || found->second.report != report)
        return;
    const Ended ended = std::move(found->second);
    m_ended.erase(found);
    // The receiver may end this object: nothing of it is used after.
    ended.finished(ended.result, ended.multiResult);
}

} // namespace Http
} // namespace Tulvane
