#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace Tulvane {
namespace Http {

// Runs one curl transfer from the event loop of the thread that created it:
// curl's multi interface tells which sockets it waits on and when it wants
// to be called again, and socket notifiers and a timer of this thread call it
// back. So the thread's other events keep running while the transfer does,
// a wait on the transfer is the thread's ordinary event wait, and every curl
// callback of the transfer runs on this thread.
//
// One object per transfer, used and destroyed on its thread only. The
// transfer's end is reported from the event loop, never from inside a call
// into curl, so the receiver may destroy this object there.
class HttpCurlLoop : public QObject
{
public:
    using Finished = std::function<void(CURLcode result)>;

    HttpCurlLoop();
    ~HttpCurlLoop() override;

    HttpCurlLoop(const HttpCurlLoop &) = delete;
    HttpCurlLoop &operator=(const HttpCurlLoop &) = delete;

    // Starts the prepared easy handle, which stays the caller's and must
    // outlive this object. False when curl would not take it.
    bool start(CURL *easy, Finished finished);

private:
    struct Watch
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int socketCallback(CURL *easy, curl_socket_t socket, int what, void *self, void *socketData);
    static int timerCallback(CURLM *multi, long timeoutMs, void *self);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void reportEnd();

    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    QTimer m_timer;
    // By socket; a socket curl no longer waits on keeps its notifiers,
    // disabled, since curl may say so from a notifier's own signal.
    std::map<curl_socket_t, Watch> m_watches;
    Finished m_finished;
    bool m_ended = false;
};

} // namespace Http
} // namespace Tulvane
