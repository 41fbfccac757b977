#pragma once

#include <QObject>

class QNetworkAccessManager;

namespace Tulvane {
namespace Http {

class HttpRequest;
class HttpResponse;

// A blocking HTTP client. send() waits in a local event loop on the calling
// thread, so that thread's other events (timers, queued signals, repaints) keep
// running during the wait and the caller's own slots may run re-entrantly.
// A client belongs to the thread that created it and must not be used from
// another one. No redirects are followed and nothing is retried. Every
// request asks for its answer unencoded, and an answer that is encoded all
// the same, or larger than the cap, is refused while it arrives
// (HttpTransfer); beyond that no header is added but the access manager's.
//
// Every thread has one access manager for all its clients (created on the
// thread's first client, deleted when the thread ends, the main thread's as
// the application object is destroyed), so connections and
// the manager's set-up are not paid again for every request.
class HttpClient : public QObject
{
public:
    static constexpr int defaultTimeoutMs = 40000;
    static constexpr int timeoutStatus = 500;
    // Enough for every answer the client expects; callers that know their
    // answers are small set a lower cap.
    static constexpr qint64 defaultMaxBodyBytes = 64LL * 1024 * 1024;

    HttpClient();

    // The whole exchange, connection set-up included, must end within this
    // time or the answer is a bare timeoutStatus. Tests shorten it.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    int timeoutMs() const { return m_timeoutMs; }

    // A body that announces or delivers more than this is abandoned as soon
    // as that is known; the answer is then bodyTooLarge with status 0 and an
    // empty body. An encoded answer is abandoned at its headers the same way
    // (encodingRefused), and the reason logged.
    void setMaxBodyBytes(qint64 maxBodyBytes) { m_maxBodyBytes = maxBodyBytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

    // Returns a new answer owned by the caller, never null. Network failures
    // other than the time-out give the reply's status (0 when none arrived)
    // and whatever body came.
    // Throws std::invalid_argument for a null request, std::runtime_error for
    // a method other than GET, POST, PUT, DELETE or when no reply is created.
    HttpResponse *send(HttpRequest *request);

    // The calling thread's access manager.
    static QNetworkAccessManager *threadManager();

    // The calling thread's access manager; not owned by the client.
    QNetworkAccessManager *manager;

private:
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maxBodyBytes = defaultMaxBodyBytes;
};

} // namespace Http
} // namespace Tulvane
