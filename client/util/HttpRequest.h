#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

namespace Tulvane {
namespace Http {

class HttpBody;

// What HttpClient::send sends. The request owns the body it created itself;
// a body handed in through setBody stays the caller's.
class HttpRequest : public QObject
{
public:
    HttpRequest();
    ~HttpRequest() override;

    HttpRequest(const HttpRequest &) = delete;
    HttpRequest &operator=(const HttpRequest &) = delete;

    HttpBody *body() const { return m_body; }
    bool ownsBody() const { return m_ownsBody; }
    // Deletes the body the request owned; the new one is not deleted by the
    // request. Setting the current body again changes nothing.
    void setBody(HttpBody *body);

    // Sent in name order, name and value encoded as UTF-8.
    QMap<QString, QString> headers;
    // "GET", "POST", "PUT" or "DELETE", exactly so.
    QString method;
    QUrl url;
    // Asking it twice changes nothing on the server (a read, whatever its
    // method), so the client may send it on a kept connection, and once more
    // on a new connection when the server closed the kept one before any
    // answer. A GET always may. A login, an order or a registration never:
    // it goes on a new connection of its own, once.
    bool repeatable = false;

private:
    HttpBody *m_body;
    bool m_ownsBody = true;
};

} // namespace Http
} // namespace Tulvane
