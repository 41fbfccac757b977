#include "util/HttpTransfer.h"

#include "util/HttpCurlLoop.h"

#include <mutex>

namespace Tulvane {
namespace Http {

namespace {

const char *const kProtocols = "http,https";
constexpr long kSinkBufferBytes = 64 * 1024;

// libcurl's global set-up is not safe against a second thread doing it at
// the same time: once for the process, on the first transfer's thread.
void setUpCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isTlsFailure(CURLcode result)
{
    switch (result) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

bool lowSpeedLimited(const HttpTransfer::Limits &limits)
{
    return limits.lowSpeedSeconds > 0 && limits.lowSpeedBytesPerSecond > 0
           && qint64(limits.lowSpeedSeconds) * 1000 < limits.deadlineMs;
}

// Waiting for a connection is slowness too.
long connectTimeoutMs(const HttpTransfer::Limits &limits)
{
    return lowSpeedLimited(limits) ? long(limits.lowSpeedSeconds) * 1000 : long(limits.deadlineMs);
}

} // namespace

HttpTransfer::HttpTransfer(Request request, Limits limits)
    : m_request(std::move(request))
    , m_limits(limits)
    , m_rules(limits.maxBodyBytes)
{
    setUpCurlOnce();
}

HttpTransfer::~HttpTransfer()
{
    // The loop lets go of the handle before the handle goes.
    m_loop.reset();
    if (m_easy)
        curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headerList);
}

bool HttpTransfer::isKnownMethod(const QByteArray &method)
{
    return method == "GET" || method == "POST" || method == "PUT" || method == "DELETE";
}

bool HttpTransfer::start(Done done)
{
    m_easy = curl_easy_init();
    if (!m_easy)
        return false;
    configure();
    m_done = std::move(done);
    m_loop = std::make_unique<HttpCurlLoop>();
    return m_loop->start(m_easy, [this](CURLcode result) { finish(result); });
}

void HttpTransfer::configure()
{
    curl_easy_setopt(m_easy, CURLOPT_URL, m_request.url.toEncoded().constData());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // An empty proxy is none, whatever http_proxy and the like say.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // A name lookup still running when the deadline ends the transfer is
    // left to finish on its own thread: the sender is never held past its
    // deadline by a slow name server.
    curl_easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);

    if (lowSpeedLimited(m_limits)) {
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond);
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, long(m_limits.lowSpeedSeconds));
    }
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, long(m_limits.deadlineMs));
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs(m_limits));

    for (const auto &header : m_request.headers) {
        if (header.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0)
            continue;
        // "Name;" is curl's way of sending a header with an empty value.
        const QByteArray line = header.second.isEmpty() ? header.first + ';' : header.first + ": " + header.second;
        m_headerList = curl_slist_append(m_headerList, line.constData());
    }
    m_headerList = curl_slist_append(m_headerList, "Accept-Encoding: identity");
    // No body waits for a "100 Continue".
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headerList);
    setMethod();

    // A body handed to a sink (a file) comes in larger pieces: fewer writes
    // for the same bytes, at a buffer's cost.
    if (bodySink)
        curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kSinkBufferBytes);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::bodyCallback);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::headerCallback);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    // The trace is the one place that sees the stream before chunks are
    // taken apart; the progress callback is the one that may stop the
    // transfer at any moment.
    curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &HttpTransfer::traceCallback);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::progressCallback);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
}

void HttpTransfer::setMethod()
{
    const QByteArray &method = m_request.method;
    if (method == "POST" || method == "PUT") {
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.body.size()));
        // Not copied: the request lives as long as the transfer.
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_request.body.constData());
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    if (method == "PUT" || method == "DELETE")
        curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, method.constData());
}

size_t HttpTransfer::bodyCallback(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<HttpTransfer *>(self);
    const qint64 bytes = qint64(size * count);
    // Anything but the whole piece taken stops the transfer.
    if (transfer->m_rules.bodyBytes(bytes) != Refusal::None)
        return 0;
    if (transfer->bodySink) {
        transfer->m_notStored = !transfer->bodySink(transfer->m_rules.status(), data, bytes);
        if (transfer->m_notStored)
            return 0;
    } else {
        transfer->reserveFor(bytes);
        transfer->m_body.append(data, int(bytes));
    }
    if (transfer->onProgress)
        transfer->onProgress(transfer->m_rules.bodyDelivered(), transfer->m_rules.contentLength());
    return size * count;
}

void HttpTransfer::reserveFor(qint64 more)
{
    const qint64 needed = m_body.size() + more;
    if (needed <= m_body.capacity())
        return;
    // Room for the length announced, or doubled; never beyond the cap, so
    // the body never holds more than the cap in memory.
    const qint64 announced = m_rules.contentLength();
    const qint64 room = announced >= needed ? announced : qMax(needed, 2 * qint64(m_body.capacity()));
    m_body.reserve(int(qMin(room, m_limits.maxBodyBytes)));
}

size_t HttpTransfer::headerCallback(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<HttpTransfer *>(self);
    return transfer->m_rules.headerLine(data, qint64(size * count)) == Refusal::None ? size * count : 0;
}

int HttpTransfer::traceCallback(CURL *, curl_infotype type, char *, size_t size, void *self)
{
    if (type == CURLINFO_DATA_IN)
        static_cast<HttpTransfer *>(self)->m_streamBytes += qint64(size);
    return 0;
}

int HttpTransfer::progressCallback(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<HttpTransfer *>(self);
    return transfer->m_rules.streamBytes(transfer->m_streamBytes) == Refusal::None ? 0 : 1;
}

void HttpTransfer::finish(CURLcode result)
{
    Answer answer;
    if (result == CURLE_OK && m_rules.refusal() == Refusal::None) {
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        answer.end = End::Completed;
        answer.status = int(status);
        answer.headers = m_rules.headers();
        answer.body = std::move(m_body);
    } else {
        endWithoutAnswer(result, answer);
    }
    m_body = QByteArray();
    // The receiver may end the transfer: nothing of it is used after.
    const Done done = std::move(m_done);
    done(answer);
}

void HttpTransfer::endWithoutAnswer(CURLcode result, Answer &answer)
{
    // A header line longer than curl holds never reaches the rules.
    if (result == CURLE_OUT_OF_MEMORY && !m_rules.headersDone())
        m_rules.headerLineTooLong(CURL_MAX_HTTP_HEADER);
    const QString curlText = QString::fromLocal8Bit(m_error[0] ? m_error : curl_easy_strerror(result));
    answer.refusal = m_rules.refusal();
    answer.tlsFailed = isTlsFailure(result);
    if (answer.refusal != Refusal::None) {
        answer.end = End::Refused;
        answer.reason = QStringLiteral("应答已拒绝：") + m_rules.refusalText();
    } else if (m_notStored) {
        answer.end = End::NotStored;
        answer.reason = QStringLiteral("应答无法保存");
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t connectedUs = 0;
        curl_off_t totalUs = 0;
        curl_easy_getinfo(m_easy, CURLINFO_CONNECT_TIME_T, &connectedUs);
        curl_easy_getinfo(m_easy, CURLINFO_TOTAL_TIME_T, &totalUs);
        const bool slow = lowSpeedLimited(m_limits) && connectedUs > 0 && totalUs < curl_off_t(m_limits.deadlineMs) * 1000;
        answer.end = slow ? End::TooSlow : End::TimedOut;
        if (slow)
            answer.reason = QStringLiteral("应答过慢：连续%1秒平均每秒不到%2字节")
                                .arg(m_limits.lowSpeedSeconds)
                                .arg(m_limits.lowSpeedBytesPerSecond);
        else if (connectedUs == 0)
            answer.reason = QStringLiteral("连接超时：%1毫秒内未能连接").arg(connectTimeoutMs(m_limits));
        else
            answer.reason = QStringLiteral("应答超时：%1毫秒内未完成").arg(m_limits.deadlineMs);
    } else if (result == CURLE_PARTIAL_FILE) {
        answer.end = End::Failed;
        answer.reason = QStringLiteral("应答不完整，连接已在应答结束前关闭（%1）").arg(curlText);
    } else {
        answer.end = End::Failed;
        answer.reason = QStringLiteral("传输失败（%1）").arg(curlText);
    }
}

} // namespace Http
} // namespace Tulvane
