#pragma once

#include "util/HttpTransferRunner.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace Tulvane {
namespace Http {

// Runs curl transfers from the event loop of the thread that created it:
// curl's multi interface tells which sockets it waits on and when it wants
// to be called again, and socket notifiers and a timer of this thread call it
// back. So the thread's other events keep running while the transfers do,
// and every curl callback of them runs on this thread. The transfers of one
// loop share its connection cache: a connection the server keeps open serves
// the next transfer to that server.
//
// Used and destroyed on its thread only. A transfer's end is reported from
// the event loop. A failure of the multi handle itself ends every transfer
// it runs, each with that failure: none is left waiting.
class HttpCurlLoop : public QObject, public HttpTransferRunner
{
public:
    HttpCurlLoop();
    ~HttpCurlLoop() override;

    HttpCurlLoop(const HttpCurlLoop &) = delete;
    HttpCurlLoop &operator=(const HttpCurlLoop &) = delete;

    bool add(CURL *easy, Finished finished) override;
    void remove(CURL *easy) override;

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
    void reportEnds();
    void report(CURL *easy, CURLcode result, CURLMcode multiResult);
    void failAll(CURLMcode multiResult);
    void deliver(CURL *easy, quint64 report);

    CURLM *m_multi = nullptr;
    // The multi handle refused its set-up: nothing is ever added.
    bool m_broken = false;
    QTimer m_timer;
    // By socket; a socket curl no longer waits on keeps its notifiers,
    // disabled, since curl may say so from a notifier's own signal (and a
    // later socket of the same number takes them up again).
    std::map<curl_socket_t, Watch> m_watches;
    // Ended transfers whose report is queued, by the number of the report: a
    // transfer removed meanwhile (or a new one under the same handle) is
    // never told of it.
    struct Ended
    {
        quint64 report;
        Finished finished;
        CURLcode result;
        CURLMcode multiResult;
    };
    std::map<CURL *, Ended> m_ended;
    quint64 m_reports = 0;
};

} // namespace Http
} // namespace Tulvane
