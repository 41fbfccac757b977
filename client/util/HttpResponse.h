#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace Tulvane {
namespace Http {

class HttpBody;

// The answer HttpClient::send hands to its caller, who deletes it. The answer
// owns its body.
class HttpResponse : public QObject
{
public:
    // A complete answer.
    HttpResponse(int status, QMap<QString, QString> headers, QByteArray body);
    // An answer without headers and with an empty body (a time-out, a
    // refusal, a failure).
    explicit HttpResponse(int status);
    ~HttpResponse() override;

    HttpResponse(const HttpResponse &) = delete;
    HttpResponse &operator=(const HttpResponse &) = delete;

    HttpBody *body() const { return m_body; }
    bool ownsBody() const { return m_ownsBody; }

    // The status of an answer the client refused while it arrived.
    static constexpr int refusedStatus = 0;

    // 0 when the exchange failed (before or after its status line: an
    // answer cut short is no answer) or the answer was refused, 500 after a
    // time-out.
    int status = 0;
    // No answer came within the client's time limit (status is then 500):
    // a server slow or silent, not one that answered an error.
    bool timedOut = false;
    // The body passed the client's cap and was abandoned while it arrived.
    bool bodyTooLarge = false;
    // The answer came encoded (gzip or any other coding) though the request
    // asked for it as it is, and was abandoned at its headers.
    bool encodingRefused = false;
    // Raw headers decoded as UTF-8; a repeated header keeps its last value.
    QMap<QString, QString> headers;

private:
    HttpBody *m_body;
    bool m_ownsBody = true;
};

} // namespace Http
} // namespace Tulvane
