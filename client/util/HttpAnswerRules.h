#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace Tulvane {
namespace Http {

// What an HTTP answer may be, judged line by line and byte by byte as it
// arrives, so that an answer breaking a rule costs no more than the rule
// allows before it is dropped.
//
// - The body is counted as the bytes the server sent: no coding is ever
//   undone, so an answer marked with a Content-Encoding (or a
//   Transfer-Encoding other than chunked) is refused at its headers, and a
//   body that announces or delivers more than its cap is refused as soon as
//   that is known.
// - Every header line of the exchange counts, the status lines and the
//   blank lines of informational answers ("100 Continue") included, against
//   a number of lines and a number of bytes; a single line longer than the
//   transport takes is refused by the transport itself. An informational
//   answer is no answer and no progress: whatever bounds waiting for the
//   answer bounds a stream of them as it bounds silence.
// - "101 Switching Protocols" is refused at its status line: no request of
//   the client asks to switch (the transport speaks HTTP/1.1 only), and the
//   transport would take whatever follows it for a body without an end.
// - Content-Length must be one plain number; a second one that differs is
//   refused (which length framed the body could not be known).
// - The bytes of chunked framing (chunk-size lines, their extensions,
//   trailers) may exceed the body delivered so far by a fixed allowance
//   only: a chunk-size line of 100 MB is refused after that allowance.
//
// Plain value rules: no I/O, one exchange, one thread.
class HttpAnswerRules
{
public:
    enum class Refusal {
        None,
        TooLarge,
        Encoded,
        TooManyHeaderLines,
        HeadersTooLarge,
        HeaderLineTooLong,
        LengthConflict,
        FramingTooLarge,
        SwitchedProtocols,
    };

    static constexpr int maxHeaderLines = 256;
    static constexpr qint64 maxHeaderBytes = 64 * 1024;
    static constexpr qint64 framingAllowanceBytes = 64 * 1024;

    explicit HttpAnswerRules(qint64 maxBodyBytes);

    // One header line as received, its line break included (or the blank
    // line that ends a header block). Returns the first rule broken so far.
    Refusal headerLine(const char *line, qint64 size);
    // Body bytes about to be delivered.
    Refusal bodyBytes(qint64 size);
    // All bytes of the body part of the stream received so far, chunk
    // framing included.
    Refusal streamBytes(qint64 rawBodyBytes);
    // The transport dropped the answer at a header line longer than it
    // holds (limitBytes) before the line reached headerLine.
    Refusal headerLineTooLong(qint64 limitBytes);

    Refusal refusal() const { return m_refusal; }
    // Why, for a log line; the server's texts go to it as printable ASCII.
    QString refusalText() const;

    // The final answer's status (0 until its status line) and headers, a
    // repeated header in every occurrence.
    int status() const { return m_status; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    // The final answer's headers have all arrived.
    bool headersDone() const { return m_headersDone; }
    // The length the final answer announced, or -1.
    qint64 contentLength() const { return m_contentLength; }
    qint64 bodyDelivered() const { return m_bodyDelivered; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

private:
    Refusal refuse(Refusal refusal);
    Refusal statusLine(const QByteArray &line);
    Refusal field(const QByteArray &name, const QByteArray &value);
    Refusal length(const QByteArray &value);

    const qint64 m_maxBodyBytes;
    Refusal m_refusal = Refusal::None;
    int m_lines = 0;
    qint64 m_headerBytes = 0;
    int m_status = 0;
    bool m_headersDone = false;
    qint64 m_contentLength = -1;
    qint64 m_bodyDelivered = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    // What the refusal names: a coding, the lengths, a limit.
    QByteArray m_named;
};

} // namespace Http
} // namespace Tulvane
