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
// A client and its access manager belong to the thread that created them and
// must not be used from another one. No redirects are followed, nothing is
// retried and no header is added beyond what the access manager adds.
class HttpClient : public QObject
{
public:
    static constexpr int defaultTimeoutMs = 40000;
    static constexpr int timeoutStatus = 500;

    HttpClient();

    // The whole exchange, connection set-up included, must end within this
    // time or the answer is a bare timeoutStatus. Tests shorten it.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    int timeoutMs() const { return m_timeoutMs; }

    // Returns a new answer owned by the caller, never null. Network failures
    // other than the time-out give the reply's status (0 when none arrived)
    // and whatever body came.
    // Throws std::invalid_argument for a null request, std::runtime_error for
    // a method other than GET, POST, PUT, DELETE or when no reply is created.
    HttpResponse *send(HttpRequest *request);

    QNetworkAccessManager *manager;

private:
    int m_timeoutMs = defaultTimeoutMs;
};

} // namespace Http
} // namespace Tulvane
