/*
 * Turns a caller's request into one blocking exchange and its outcome into a response object.
 * send() checks the request, copies it into the transfer's own form and waits while HttpService
 * runs the exchange under this client's size and time limits. An answer that failed or redirects
 * is then logged, and each answer is mapped to a new HttpResponse, where status and flags tell how
 * it ended.
 */
#include "util/HttpClient.h"

#include "util/HttpBody.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/HttpService.h"
#include "util/HttpTransfer.h"

#include <easylogging++.h>

#include <stdexcept>

namespace Tulvane {
namespace Http {

namespace {

HttpTransfer::Request transferRequest(const HttpRequest &request)
{
    HttpTransfer::Request sent;
    sent.method = request.method.toUtf8();
    sent.url = request.url;
    sent.repeatable = request.repeatable;
    for (auto it = request.headers.constBegin(); it != request.headers.constEnd(); ++it)
        sent.headers.append(qMakePair(it.key().toUtf8(), it.value().toUtf8()));
    if (request.body())
        sent.body = request.body()->data;
    return sent;
}

// The map holds one value for a name: when a header comes twice, the later value replaces the
// earlier. Names keep the case they came in, so "ETag" and "etag" are two entries.
QMap<QString, QString> headerMap(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QMap<QString, QString> map;
    for (const auto &header : headers)
        map.insert(QString::fromUtf8(header.first), QString::fromUtf8(header.second));
    return map;
}

// An address as a log line names it: an address of megabytes (one libcurl
// refuses) is cut, so the line stays a line.
constexpr int kLoggedAddressChars = 512;

QString loggedAddress(const QUrl &url)
{
    const QString address = url.toString(QUrl::RemoveUserInfo);
    if (address.size() <= kLoggedAddressChars)
        return address;
    // Both values go in through one arg() call, since the address may itself hold sequences like
    // %20 that a second call would take for a place marker. An address of 600 characters is logged
    // as its first 512 and the count 600.
    return QStringLiteral("%1…（共%2字符）").arg(address.left(kLoggedAddressChars), QString::number(address.size()));
}

// The callers see only a failed exchange or a status; the reason is told here.
void logEnd(const QUrl &url, const HttpTransfer::Answer &answer)
{
    const QString address = loggedAddress(url);
    if (answer.end != HttpTransfer::End::Completed) {
        LOG(ERROR) << QStringLiteral("%1的%2").arg(address, answer.reason);
    } else if (answer.status >= 300 && answer.status < 400) {
        QByteArray location;
        for (const auto &header : answer.headers) {
            if (header.first.compare("Location", Qt::CaseInsensitive) == 0)
                location = header.second.left(256);
        }
        // The encoding keeps the listed delimiters and existing % escapes and turns control and
        // non-ASCII bytes into %XX, so the server's text cannot break the log line.
        LOG(ERROR) << QStringLiteral("%1的应答是重定向（%2，Location: %3），不跟随")
                          .arg(address, QString::number(answer.status),
                               QString::fromLatin1(location.toPercentEncoding(":/?&=#%")));
    }
}

HttpResponse *responseOf(HttpTransfer::Answer &answer)
{
    switch (answer.end) {
    case HttpTransfer::End::Completed:
        return new HttpResponse(answer.status, headerMap(answer.headers), std::move(answer.body));
    case HttpTransfer::End::TimedOut:
    case HttpTransfer::End::TooSlow:
    case HttpTransfer::End::TooSlowToFinish: {
        // timeoutStatus is 500, which a server can send too; timedOut tells the two apart.
        auto *response = new HttpResponse(HttpClient::timeoutStatus);
        response->timedOut = true;
        return response;
    }
    case HttpTransfer::End::Refused:
    case HttpTransfer::End::Failed:
    case HttpTransfer::End::NotStored:
        break;
    }
    auto *response = new HttpResponse(HttpResponse::refusedStatus);
    response->bodyTooLarge = answer.refusal == HttpTransfer::Refusal::TooLarge;
    response->encodingRefused = answer.refusal == HttpTransfer::Refusal::Encoded;
    return response;
}

} // namespace

HttpResponse *HttpClient::send(HttpRequest *request)
{
    if (!request)
        throw std::invalid_argument("request is null");
    if (!HttpTransfer::isKnownMethod(request->method.toUtf8()))
        throw std::runtime_error(QStringLiteral("Unknown or unimplemented HTTP method '%1'")
                                     .arg(request->method)
                                     .toStdString());

    HttpTransfer::Limits limits;
    limits.maxBodyBytes = m_maxBodyBytes;
    limits.deadlineMs = m_timeoutMs;
    HttpTransfer::Answer answer = HttpService::instance().exchange(transferRequest(*request), limits);
    logEnd(request->url, answer);
    return responseOf(answer);
}

} // namespace Http
} // namespace Tulvane
