#include "util/HttpTransfer.h"

#include "platform/HugePages.h"
#include "util/CurlGlobal.h"
#include "util/HttpTransferRunner.h"

namespace Tulvane {
namespace Http {

namespace {

const char *const kProtocols = "http,https";
constexpr long kSinkBufferBytes = 64 * 1024;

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

long timeLeftMs(const HttpTransfer::Limits &limits, qint64 elapsedMs)
{
    return long(qMax<qint64>(1, limits.deadlineMs - elapsedMs));
}

} // namespace

HttpTransfer::HttpTransfer(Request request, Limits limits)
    : m_request(std::move(request))
    , m_limits(limits)
    , m_rules(limits.maxBodyBytes)
    , m_pace(qint64(limits.lowSpeedSeconds) * 1000)
{
}

HttpTransfer::~HttpTransfer()
{
    // The runner lets go of the handle before the handle goes.
    if (m_runner && m_easy)
        m_runner->remove(m_easy);
    if (m_easy)
        curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headerList);
}

bool HttpTransfer::isKnownMethod(const QByteArray &method)
{
    return method == "GET" || method == "POST" || method == "PUT" || method == "DELETE";
}

qint64 HttpTransfer::bodyRoom(qint64 needed, qint64 capacity, qint64 announced, qint64 cap)
{
    if (needed <= capacity)
        return capacity;
    return qMin(announced >= needed ? announced : qMax(needed, 2 * capacity), cap);
}

// A GET asks and changes nothing; any other method only when its sender says
// so.
bool HttpTransfer::repeatable() const
{
    return m_request.repeatable || m_request.method == "GET";
}

bool HttpTransfer::start(HttpTransferRunner &runner, Done done)
{
    if (!CurlGlobal::setUp()) {
        m_setUpError = QStringLiteral("无法初始化libcurl");
        return false;
    }
    m_easy = curl_easy_init();
    if (!m_easy) {
        m_setUpError = QStringLiteral("无法创建传输");
        return false;
    }
    if (!configure()) {
        m_setUpError = QStringLiteral("传输无法设置（%1）").arg(QString::fromUtf8(curl_easy_strerror(m_setUp)));
        return false;
    }
    m_done = std::move(done);
    m_clock.start();
    if (!runner.add(m_easy, [this](CURLcode result, CURLMcode multiResult) { finish(result, multiResult); })) {
        m_setUpError = QStringLiteral("传输无法开始");
        return false;
    }
    m_runner = &runner;
    return true;
}

template <typename Value>
void HttpTransfer::set(CURLoption option, Value value)
{
    const CURLcode result = curl_easy_setopt(m_easy, option, value);
    if (m_setUp == CURLE_OK)
        m_setUp = result;
}

bool HttpTransfer::configure()
{
    set(CURLOPT_URL, m_request.url.toEncoded().constData());
    set(CURLOPT_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // An empty proxy is none, whatever http_proxy and the like say.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOSIGNAL, 1L);
    // A name lookup still running when the deadline ends the transfer is
    // left to finish on its own thread: the sender is never held past its
    // deadline by a slow name server.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_ERRORBUFFER, m_error);

    if (lowSpeedLimited(m_limits)) {
        // The pace is judged here (HttpPace), not by curl's own rule: set to
        // a pace no answer stays below before its deadline, it only makes
        // curl look at the transfer every second, bytes or none, so that a
        // silent server is judged as well.
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, long(m_limits.deadlineMs / 1000 + 1));
    }
    set(CURLOPT_TIMEOUT_MS, long(m_limits.deadlineMs));
    set(CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs(m_limits));
    set(CURLOPT_MAXAGE_CONN, long(m_limits.keptIdleSeconds));
    // A server may end a kept connection at any moment (its keep-alive time
    // runs out just as the request goes out), and a request that may not go
    // twice could then only fail: on a connection of its own, no such end is
    // under it. The connection is kept afterwards for the reads that follow.
    if (!repeatable())
        set(CURLOPT_FRESH_CONNECT, 1L);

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
    if (!m_headerList && m_setUp == CURLE_OK)
        m_setUp = CURLE_OUT_OF_MEMORY;
    set(CURLOPT_HTTPHEADER, m_headerList);
    setMethod();

    // A body handed to a sink (a file) comes in larger pieces: fewer writes
    // for the same bytes, at a buffer's cost.
    if (bodySink)
        set(CURLOPT_BUFFERSIZE, kSinkBufferBytes);
    set(CURLOPT_WRITEFUNCTION, &HttpTransfer::bodyCallback);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HEADERFUNCTION, &HttpTransfer::headerCallback);
    set(CURLOPT_HEADERDATA, this);
    // The trace is the one place that sees the stream before chunks are
    // taken apart; the progress callback is the one that may stop the
    // transfer at any moment.
    set(CURLOPT_VERBOSE, 1L);
    set(CURLOPT_DEBUGFUNCTION, &HttpTransfer::traceCallback);
    set(CURLOPT_DEBUGDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &HttpTransfer::progressCallback);
    set(CURLOPT_XFERINFODATA, this);
    // Called each time the request is about to go out on a connection.
    set(CURLOPT_PREREQFUNCTION, &HttpTransfer::requestCallback);
    set(CURLOPT_PREREQDATA, this);
    return m_setUp == CURLE_OK;
}

void HttpTransfer::setMethod()
{
    const QByteArray &method = m_request.method;
    if (method == "POST" || method == "PUT") {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.body.size()));
        // Not copied: the request lives as long as the transfer.
        set(CURLOPT_POSTFIELDS, m_request.body.constData());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (method == "PUT" || method == "DELETE")
        set(CURLOPT_CUSTOMREQUEST, method.constData());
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

// Room for the length announced at once; without one, room that doubles as
// the body grows (bodyRoom), never more than twice what came: room up to the
// cap at once had cost every answer without a length its whole cap of
// address space (64 MiB for 5 MB). A large buffer is a new one, advised
// whole for huge pages before the body so far is copied in, so that every
// page of it is a huge page (an answer of 32 MiB in 4 KB pages had cost
// 8,000 page faults and more, most of its time). Doubling costs a copy of
// what came and fresh pages at each step, about twice the writes of room
// taken once: a 32 MiB body without a length takes 10-20 ms more of a
// processor (bench_http_transfer). The C library's realloc, which remaps a
// large block instead of copying it, cost more still.
void HttpTransfer::reserveFor(qint64 more)
{
    const qint64 needed = m_body.size() + more;
    const qint64 room = bodyRoom(needed, m_body.capacity(), m_rules.contentLength(), m_limits.maxBodyBytes);
    if (room == m_body.capacity())
        return;
    if (std::size_t(room) < HugePages::adviseFromBytes) {
        m_body.reserve(int(room));
        return;
    }
    QByteArray grown;
    grown.reserve(int(room));
    HugePages::advise(grown.data(), std::size_t(room));
    grown.append(m_body.constData(), m_body.size());
    m_body.swap(grown);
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
    if (transfer->m_rules.streamBytes(transfer->m_streamBytes) != Refusal::None)
        return 1;
    return transfer->slowOrLate() ? 1 : 0;
}

// Curl's own second send is never let out: a request that may go again
// goes on a new connection (sendOnFreshConnection), any other ends there.
// Curl sends again only on a kept connection, which a request sent once
// never takes: for it this is the bound should curl ever send again.
int HttpTransfer::requestCallback(void *self, char *, char *, int, int)
{
    auto *transfer = static_cast<HttpTransfer *>(self);
    if (++transfer->m_sends == 1)
        return CURL_PREREQFUNC_OK;
    transfer->m_notRepeated = true;
    return CURL_PREREQFUNC_ABORT;
}

// Within what is left of the deadline; nothing of the answer came (curl sends
// again only then), so the rules and the pace go on as they are. False when
// curl would not take the transfer again.
bool HttpTransfer::sendOnFreshConnection()
{
    m_sentFresh = true;
    m_sends = 0;
    m_error[0] = '\0';
    const long leftMs = timeLeftMs(m_limits, m_clock.elapsed());
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_TIMEOUT_MS, leftMs);
    set(CURLOPT_CONNECTTIMEOUT_MS, qMin(connectTimeoutMs(m_limits), leftMs));
    if (m_setUp == CURLE_OK
        && m_runner->add(m_easy, [this](CURLcode result, CURLMcode multiResult) { finish(result, multiResult); })) {
        m_notRepeated = false;
        return true;
    }
    return false;
}

// Curl calls the progress function at least once a second (the low-speed
// setting), bytes or none.
bool HttpTransfer::slowOrLate()
{
    if (!lowSpeedLimited(m_limits))
        return false;
    const qint64 now = m_clock.elapsed();
    const qint64 delivered = m_rules.bodyDelivered();
    m_pace.add(now, delivered);
    if (m_pace.slowerThan(m_limits.lowSpeedBytesPerSecond)) {
        m_paceEnd = End::TooSlow;
        m_paceReason = QStringLiteral("应答过慢：连续%1秒平均每秒不到%2字节（%3毫秒内收到%4字节）")
                           .arg(QString::number(m_limits.lowSpeedSeconds),
                                QString::number(m_limits.lowSpeedBytesPerSecond),
                                QString::number(m_pace.windowSpanMs()), QString::number(m_pace.windowBytes()));
        return true;
    }
    // Without a length there is no rest to project.
    const qint64 announced = m_rules.contentLength();
    if (!m_limits.giveUpWhenLate || announced < 0 || !m_pace.windowFull())
        return false;
    const qint64 rest = announced - delivered;
    const qint64 leftMs = qMax<qint64>(0, m_limits.deadlineMs - now);
    const double bytesPerSecond = m_pace.bytesPerSecond();
    if (rest <= 0 || bytesPerSecond * double(leftMs) / 1000.0 >= double(rest))
        return false;
    m_paceEnd = End::TooSlowToFinish;
    m_paceReason = QStringLiteral("应答过慢：最近%1秒平均每秒%2字节，余下的%3字节无法在%4秒内收完")
                       .arg(QString::number(m_limits.lowSpeedSeconds), QString::number(qint64(bytesPerSecond)),
                            QString::number(rest), QString::number(leftMs / 1000));
    return true;
}

void HttpTransfer::finish(CURLcode result, CURLMcode multiResult)
{
    if (m_notRepeated && repeatable() && !m_sentFresh && sendOnFreshConnection())
        return;
    Answer answer;
    if (result == CURLE_OK && multiResult == CURLM_OK && m_rules.refusal() == Refusal::None) {
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        answer.end = End::Completed;
        answer.status = int(status);
        answer.headers = m_rules.headers();
        answer.body = std::move(m_body);
    } else {
        endWithoutAnswer(result, multiResult, answer);
    }
    m_body = QByteArray();
    // The receiver may end the transfer: nothing of it is used after.
    const Done done = std::move(m_done);
    done(answer);
}

void HttpTransfer::endWithoutAnswer(CURLcode result, CURLMcode multiResult, Answer &answer)
{
    // A header line longer than curl holds never reaches the rules.
    if (result == CURLE_OUT_OF_MEMORY && !m_rules.headersDone())
        m_rules.headerLineTooLong(CURL_MAX_HTTP_HEADER);
    const QString curlText = QString::fromLocal8Bit(m_error[0] ? m_error : curl_easy_strerror(result));
    answer.refusal = m_rules.refusal();
    answer.tlsFailed = isTlsFailure(result);
    if (multiResult != CURLM_OK) {
        answer.end = End::Failed;
        answer.reason = QStringLiteral("传输失败（%1）").arg(QString::fromUtf8(curl_multi_strerror(multiResult)));
    } else if (answer.refusal != Refusal::None) {
        answer.end = End::Refused;
        answer.reason = QStringLiteral("应答已拒绝：") + m_rules.refusalText();
    } else if (m_notStored) {
        answer.end = End::NotStored;
        answer.reason = QStringLiteral("应答无法保存");
    } else if (m_notRepeated) {
        answer.end = End::Failed;
        answer.reason = QStringLiteral("连接在应答之前断开；%1请求可能已被服务器收到，不再重发")
                            .arg(QString::fromLatin1(m_request.method));
    } else if (m_paceEnd != End::Completed) {
        answer.end = m_paceEnd;
        answer.reason = m_paceReason;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        endTimedOut(answer);
    } else if (result == CURLE_PARTIAL_FILE) {
        answer.end = End::Failed;
        answer.reason = QStringLiteral("应答不完整，连接已在应答结束前关闭（%1）").arg(curlText);
    } else {
        answer.end = End::Failed;
        answer.reason = QStringLiteral("传输失败（%1）").arg(curlText);
    }
}

// Curl reports no connect time for a kept connection: whether the request
// went out tells whether there was a connection.
void HttpTransfer::endTimedOut(Answer &answer)
{
    answer.end = End::TimedOut;
    if (m_sends == 0)
        answer.reason = QStringLiteral("连接超时：%1毫秒内未能连接")
                            .arg(qMin(connectTimeoutMs(m_limits), long(m_limits.deadlineMs)));
    else
        answer.reason = QStringLiteral("应答超时：%1毫秒内未完成").arg(m_limits.deadlineMs);
}

} // namespace Http
} // namespace Tulvane
