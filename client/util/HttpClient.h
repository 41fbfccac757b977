#pragma once

#include <QObject>

namespace Tulvane {
namespace Http {

class HttpRequest;
class HttpResponse;

// A blocking HTTP client over HttpTransfer. send() hands the exchange to the
// client's HTTP thread (HttpService) and waits for its answer without
// running any event of the calling thread: no timer, queued signal or
// repaint of that thread runs inside a send, so no caller's slot runs
// re-entrantly and no send is held behind another one started inside it.
// So a thread whose events must keep running (the GUI thread, a thread that
// carries live quotes) does not send: it hands the send to a pool task and
// takes the answer as an event. Clients on different threads share nothing
// but the HTTP thread's connections. No redirect is followed, and nothing
// that changes anything is sent again behind the caller's back: a GET, or a
// request the caller marked repeatable (HttpRequest::repeatable, a read that
// asks and changes nothing), may go on a kept connection and is sent once
// more, on a new connection, when the server closed the kept one before any
// answer; any other request goes on a new connection of its own, once, so
// the end of a kept connection is never under it (HttpTransfer). Every
// request asks for its answer unencoded, and an answer that is encoded all
// the same, larger than the cap or beyond the header limits is refused
// while it arrives (HttpTransfer); beyond "Accept-Encoding" no header is
// added but the transport's own.
//
// Every exchange that does not complete is logged once, with its address and
// why: refused, timed out, cut short or failed; so is an answer that is a
// redirect, which is handed back as it came.
class HttpClient : public QObject
{
public:
    static constexpr int defaultTimeoutMs = 40000;
    static constexpr int timeoutStatus = 500;
    // Enough for every answer the client expects; callers that know their
    // answers are small set a lower cap.
    static constexpr qint64 defaultMaxBodyBytes = 64LL * 1024 * 1024;

    HttpClient() = default;

    // The whole exchange, connection set-up included, must end within this
    // time or the answer is a bare timeoutStatus. The client's answers are
    // small: a server that trickles them is ended by this deadline, which is
    // its low-speed bound as well (a server slow to begin is not cut short
    // before it). Tests shorten it.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    int timeoutMs() const { return m_timeoutMs; }

    // A body that announces or delivers more than this is abandoned as soon
    // as that is known; the answer is then bodyTooLarge with status 0 and an
    // empty body. An encoded answer is abandoned at its headers the same way
    // (encodingRefused), and so is one beyond the header limits.
    void setMaxBodyBytes(qint64 maxBodyBytes) { m_maxBodyBytes = maxBodyBytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

    // Returns a new answer owned by the caller, never null. A complete answer
    // gives its status, headers and body; a time-out a bare timeoutStatus
    // with timedOut set; a refusal, an exchange cut short or any other
    // failure (a transfer libcurl cannot set up, such as an address beyond
    // its limits, too) status 0 and no body.
    // Throws std::invalid_argument for a null request, std::runtime_error for
    // a method other than GET, POST, PUT or DELETE: a caller's mistake, never
    // the data's.
    HttpResponse *send(HttpRequest *request);

private:
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maxBodyBytes = defaultMaxBodyBytes;
};

} // namespace Http
} // namespace Tulvane
