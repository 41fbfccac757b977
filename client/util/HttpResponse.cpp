/*
 * Builds an answer around a body that either constructor allocates and the destructor deletes, so
 * a pointer taken from body() must not outlive the answer.
 */
#include "util/HttpResponse.h"

#include "util/HttpBody.h"

#include <utility>

namespace Tulvane {
namespace Http {

HttpResponse::HttpResponse(int status, QMap<QString, QString> headers, QByteArray body)
    : status(status)
    , headers(std::move(headers))
    , m_body(new HttpBody(std::move(body)))
{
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
