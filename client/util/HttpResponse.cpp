#include "util/HttpResponse.h"

#include "util/HttpBody.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace Tulvane {
namespace Http {

HttpResponse::HttpResponse(QNetworkReply *reply)
    : status(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
    , m_body(new HttpBody(reply->readAll()))
{
    for (const QNetworkReply::RawHeaderPair &header : reply->rawHeaderPairs())
        headers.insert(QString::fromUtf8(header.first), QString::fromUtf8(header.second));
}

HttpResponse::HttpResponse(int status)
    : status(status)
    , m_body(new HttpBody)
{
}

HttpResponse::~HttpResponse()
{
    if (m_ownsBody)
        delete m_body;
}

} // namespace Http
} // namespace Tulvane
