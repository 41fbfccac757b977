#pragma once

#include "util/HttpAnswerRules.h"
#include "util/HttpPace.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <curl/curl.h>

#include <functional>
#include <memory>

namespace Tulvane {
namespace Http {

class HttpTransferRunner;

// One HTTP exchange of the client or of the Updater, whichever class sends
// it: the one place that talks to libcurl, and the rules every exchange
// keeps.
//
// - Only http and https, never a proxy from the environment, HTTP/1.1, no
//   redirect followed (a redirect is an answer like any other; whoever sends
//   judges where it points). A connection the server keeps open serves the
//   next repeatable exchange of the same loop to that server while it has
//   been idle less than Limits::keptIdleSeconds, a second or more below the
//   keep-alive time of common servers: a server closes an idle connection
//   at its keep-alive time, and a request that goes out on it just then is
//   lost.
// - Nothing that may change anything is sent twice, and nothing is lost to
//   a server ending a kept connection. A server may take a request on a
//   kept connection and close it without an answer, or close it as the
//   request goes out (the usual end of an idle connection, a short
//   keep-alive time that runs out just then); libcurl would then send the
//   request again and hand over the second answer as if there had been one
//   exchange. A repeatable request (Request::repeatable, and every GET)
//   takes a kept connection and is sent once more there, always on a new
//   connection of its own: libcurl's own second send may pick another kept
//   connection the server closed as well. Any other request (a login, an
//   order, a registration) goes on a new connection of its own from the
//   start, where no such end can be under it, and is sent once: a server
//   that takes it and closes without an answer has it once, and the
//   exchange ends as failed, for its sender to judge. The connection is
//   kept afterwards like any other.
// - Every request asks for its body unencoded ("Accept-Encoding: identity"
//   whatever the caller set) and nothing is ever decoded: the answer is held
//   to HttpAnswerRules (caps on the body counted as it arrives, on header
//   lines and bytes, one Content-Length, the framing of chunks), and the
//   first rule broken drops it at once.
// - One deadline for the whole exchange, connection set-up included (a
//   second send included), and a low-speed limit: an answer slower on
//   average than the limit over its last window (HttpPace, waiting for it
//   included; interim answers bring no body and count as waiting) is
//   dropped as soon as a window shows it, and so is one whose announced
//   rest cannot arrive before the deadline at the pace of its last window.
//   An answer without a length announces no rest: the low-speed limit and
//   the deadline bound it.
// - A time-out says what it waited for: a connection never made, or the
//   answer on a connection made or kept.
// - An exchange cut short (fewer bytes than announced, chunks without the
//   last one) or failed in any other way is no answer: only a complete one
//   carries a status and a body.
//
// Threads: the transfer runs on the thread of the runner it is started on
// (an HttpCurlLoop's event loop, an HttpPollLoop's own thread); every
// callback, onProgress and done run on that thread, which creates, uses and
// destroys the transfer. libcurl's
// global set-up is made once for the process (CurlGlobal).
class HttpTransfer
{
public:
    using Refusal = HttpAnswerRules::Refusal;

    enum class End {
        Completed,
        // A rule of HttpAnswerRules was broken.
        Refused,
        // The deadline passed (or no connection was made in time).
        TimedOut,
        // Slower than the low-speed limit on average over its last window.
        TooSlow,
        // The rest the answer announced cannot arrive before the deadline at
        // the pace of its last low-speed window.
        TooSlowToFinish,
        // Cut short, refused by the peer, a name not found, a certificate
        // not trusted, a request not repeated...
        Failed,
        // The body sink refused a piece (its owner knows why).
        NotStored,
    };

    // Apache's and Node's keep-alive time is 5 s (nginx's 75 s, IIS's
    // 120 s): a connection idle for 4 s or more is never used again, so
    // a request does not go out on a connection such a server is closing.
    // A burst of snapshots or bars, milliseconds apart, keeps its connection.
    static constexpr int defaultKeptIdleSeconds = 3;

    struct Limits
    {
        qint64 maxBodyBytes = 64LL * 1024 * 1024;
        int deadlineMs = 40000;
        // The answer must come at lowSpeedBytesPerSecond at least, on average
        // over any lowSpeedSeconds, waiting for it included (and a
        // connection within lowSpeedSeconds); 0 seconds: the deadline is the
        // only bound.
        long lowSpeedBytesPerSecond = 0;
        int lowSpeedSeconds = 0;
        // Give the answer up as soon as the rest it announced
        // (Content-Length) cannot arrive before the deadline at the pace of
        // its last lowSpeedSeconds: a trickle just above the low-speed limit
        // would otherwise hold the sender to the deadline. An answer without
        // a length announces no rest (its cap is no estimate of it: a
        // steady package of a few megabytes would be given up as if it were
        // the cap), so only the low-speed limit and the deadline end it.
        // Needs lowSpeedSeconds.
        bool giveUpWhenLate = false;
        // A kept connection serves the exchange only when it has been idle
        // for less than this and one second (libcurl counts whole seconds).
        int keptIdleSeconds = defaultKeptIdleSeconds;
    };

    struct Request
    {
        // "GET", "POST", "PUT" or "DELETE"; POST and PUT send the body.
        QByteArray method = "GET";
        QUrl url;
        // Sent in this order, encoded as given.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Asking it twice changes nothing on the server (a read), so it may
        // take a kept connection and be sent once more when that closed
        // before any answer. A GET always may; any other request goes on a
        // new connection and once only.
        bool repeatable = false;
    };

    struct Answer
    {
        End end = End::Failed;
        Refusal refusal = Refusal::None;
        // Status, headers and body of a completed exchange only: 0 and empty
        // otherwise; the body is empty too when a sink took it.
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The server's certificate was not trusted.
        bool tlsFailed = false;
        // Why it did not complete, worded to follow "<address>的" in a log line.
        QString reason;
    };

    using Done = std::function<void(const Answer &answer)>;

    HttpTransfer(Request request, Limits limits);
    // A transfer still running is dropped; its done never runs. The loop it
    // was started on must still be there.
    ~HttpTransfer();

    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    static bool isKnownMethod(const QByteArray &method);
    // The room a body takes before `needed` bytes of it are written, when it
    // has `capacity` (kept when it is enough): what the answer announced
    // (-1: nothing), else twice the room it had or `needed`, whichever is
    // more, so never more than twice what came; never beyond `cap`.
    static qint64 bodyRoom(qint64 needed, qint64 capacity, qint64 announced, qint64 cap);

    // Starts the exchange on the runner, which must be of this thread and
    // outlive the transfer; done runs once, from the runner's loop (never
    // inside this call), and may destroy the transfer. False when libcurl could not
    // set the exchange up (setUpError() says why); done then never runs.
    bool start(HttpTransferRunner &runner, Done done);
    QString setUpError() const { return m_setUpError; }

    // The body received so far and the length announced (-1 unknown), as
    // each piece arrives.
    std::function<void(qint64 received, qint64 total)> onProgress;
    // Where the body goes instead of Answer::body, piece by piece as it
    // arrives, each piece counted against the cap before it is handed on,
    // with the status of the answer it belongs to (a redirect's body
    // included): so a body as large as its cap costs no memory. False stops
    // the transfer, which ends NotStored.
    std::function<bool(int status, const char *data, qint64 size)> bodySink;

private:
    static size_t bodyCallback(char *data, size_t size, size_t count, void *self);
    static size_t headerCallback(char *data, size_t size, size_t count, void *self);
    static int traceCallback(CURL *easy, curl_infotype type, char *data, size_t size, void *self);
    static int progressCallback(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int requestCallback(void *self, char *, char *, int, int);
    template <typename Value>
    void set(CURLoption option, Value value);
    bool configure();
    void setMethod();
    bool repeatable() const;
    bool sendOnFreshConnection();
    void reserveFor(qint64 more);
    bool slowOrLate();
    void finish(CURLcode result, CURLMcode multiResult);
    void endWithoutAnswer(CURLcode result, CURLMcode multiResult, Answer &answer);
    void endTimedOut(Answer &answer);

    const Request m_request;
    const Limits m_limits;
    HttpAnswerRules m_rules;
    CURL *m_easy = nullptr;
    curl_slist *m_headerList = nullptr;
    HttpTransferRunner *m_runner = nullptr;
    // The first option curl refused.
    CURLcode m_setUp = CURLE_OK;
    QString m_setUpError;
    // The body's pace over the low-speed window, from the start.
    QElapsedTimer m_clock;
    HttpPace m_pace;
    // Why the pace ended the answer (too slow, or too late to finish).
    End m_paceEnd = End::Completed;
    QString m_paceReason;
    // Times the request went out on a connection (made or kept) since the
    // transfer (re)started, whether curl's own sending once more was refused,
    // and whether the request went out again on a new connection.
    int m_sends = 0;
    bool m_notRepeated = false;
    bool m_sentFresh = false;
    QByteArray m_body;
    // Everything of the stream after the headers, chunk framing included.
    qint64 m_streamBytes = 0;
    char m_error[CURL_ERROR_SIZE] = {};
    bool m_notStored = false;
    Done m_done;
};

} // namespace Http
} // namespace Tulvane
