#include "util/HttpCurlLoop.h"

#include <QSocketNotifier>

#include <limits>

namespace Tulvane {
namespace Http {

HttpCurlLoop::HttpCurlLoop()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpCurlLoop::~HttpCurlLoop()
{
    if (!m_multi)
        return;
    // Curl tells the timer and the sockets it lets go of while it cleans up:
    // they are still there.
    if (m_easy)
        curl_multi_remove_handle(m_multi, m_easy);
    curl_multi_cleanup(m_multi);
}

bool HttpCurlLoop::start(CURL *easy, Finished finished)
{
    m_multi = curl_multi_init();
    if (!m_multi)
        return false;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &HttpCurlLoop::socketCallback);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &HttpCurlLoop::timerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_finished = std::move(finished);
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
        return false;
    m_easy = easy;
    return true;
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
    if (m_ended)
        return;
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    reportEnd();
}

void HttpCurlLoop::reportEnd()
{
    int queued = 0;
    while (const CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != m_easy || m_ended)
            continue;
        m_ended = true;
        m_timer.stop();
        const CURLcode result = message->data.result;
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // The receiver may end this object: nothing of it is used after.
                const Finished finished = std::move(m_finished);
                finished(result);
            },
            Qt::QueuedConnection);
    }
}

} // namespace Http
} // namespace Tulvane
