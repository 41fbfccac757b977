/*
 * Holds a request's body and frees it only until setBody first replaces it.
 */
#include "util/HttpRequest.h"

#include "util/HttpBody.h"

namespace Tulvane {
namespace Http {

HttpRequest::HttpRequest()
    : m_body(new HttpBody)
{
}

HttpRequest::~HttpRequest()
{
    if (m_ownsBody)
        delete m_body;
}

void HttpRequest::setBody(HttpBody *body)
{
    // Going on with the owned body would delete it and then keep the dangling pointer.
    if (body == m_body)
        return;
    if (m_ownsBody)
        delete m_body;
    m_body = body;
    m_ownsBody = false;
}

} // namespace Http
} // namespace Tulvane
