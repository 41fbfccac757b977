#include "message/market/HttpCommUtil.h"

#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketMessageBase.h"
#include "platform/HugePages.h"
#include "util/Base64Text.h"
#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/EventWait.h"
#include "util/MarketServerAddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QtEndian>

#include <easylogging++.h>
#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace {
// 31 = 15 window bits plus the gzip wrapper: only gzip streams are accepted.
constexpr int gzipWindowBits = 31;
// A gzip member's header, an empty deflate block and its trailer.
constexpr int gzipSmallestMember = 20;

std::atomic<int> requestTimeout{Tulvane::Http::HttpClient::defaultTimeoutMs};

const char *const tokenPath = "login/token";

// The members of an answer around its payload, each a key and a value, and
// the answer object itself.
constexpr std::size_t answerHeaderItems = 64;
} // namespace

QByteArray HttpCommUtil::gzipCompress(const QByteArray &data)
{
    QByteArray output;
    if (data.isEmpty())
        return output;

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY)
        != Z_OK)
        return output;

    std::vector<Bytef> buffer(compressBufferSize);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    int rc = Z_OK;
    do {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        rc = deflate(&stream, Z_FINISH);
        output.append(reinterpret_cast<const char *>(buffer.data()),
                      int(buffer.size() - stream.avail_out));
    } while (rc == Z_OK);
    deflateEnd(&stream);
    return output;
}

HttpCommUtil::GzipResult HttpCommUtil::gzipUncompress(const QByteArray &data, qint64 maxSize,
                                                       QByteArray &output)
{
    output.clear();
    if (data.isEmpty())
        return GzipDecoded;
    // libdeflate inflates a whole member at once, in about half of zlib's
    // time, into room that is never grown or copied: the length the member
    // says it inflates to, or the cap and one byte more, whose pages it does
    // not write are never touched. Memory still follows what the data
    // inflates to. Its one word for a stream it cannot take is "bad data":
    // zlib then tells which refusal it is.
    struct Free
    {
        void operator()(libdeflate_decompressor *decompressor) const
        {
            libdeflate_free_decompressor(decompressor);
        }
    };
    thread_local const std::unique_ptr<libdeflate_decompressor, Free> decompressor(
        libdeflate_alloc_decompressor());
    const qint64 limit = maxSize + 1;
    if (!decompressor || limit > std::numeric_limits<int>::max())
        return inflateStepwise(data, maxSize, output, KeepOutput);
    // A stream of one member ends with the length it inflates to: room for
    // that is room enough for an honest stream.
    qint64 room = limit;
    if (data.size() >= gzipSmallestMember) {
        const qint64 claimed = qFromLittleEndian<quint32>(data.constData() + data.size() - 4);
        room = qMin(limit, claimed + 1);
    }
    std::size_t consumed = 0;
    std::size_t written = 0;
    const auto inflateInto = [&](qint64 size) {
        output.resize(int(size));
        HugePages::advise(output.data(), std::size_t(size));
        return libdeflate_gzip_decompress_ex(decompressor.get(), data.constData(), std::size_t(data.size()),
                                             output.data(), std::size_t(size), &consumed, &written);
    };
    libdeflate_result result = inflateInto(room);
    // One that said less than it holds goes again, into the room of the cap.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE && room < limit)
        result = inflateInto(limit);
    if (result == LIBDEFLATE_BAD_DATA) {
        // Only the refusal is wanted, so zlib goes over the room already
        // touched; where the two disagree, zlib's word holds.
        const GzipResult verdict = inflateStepwise(data, maxSize, output, DiscardOutput);
        return verdict == GzipDecoded ? inflateStepwise(data, maxSize, output, KeepOutput) : verdict;
    }
    GzipResult read = GzipDecoded;
    if (result != LIBDEFLATE_SUCCESS || qint64(written) > maxSize)
        read = GzipTooLarge;
    else if (written == 0 && consumed < std::size_t(data.size()))
        read = GzipEmptyBeforeMore;
    if (read != GzipDecoded) {
        output = QByteArray();
        return read;
    }
    output.resize(int(written));
    output.squeeze();
    return GzipDecoded;
}

HttpCommUtil::GzipResult HttpCommUtil::inflateStepwise(const QByteArray &data, qint64 maxSize, QByteArray &output,
                                                        Output keep)
{
    if (keep == KeepOutput)
        output.clear();
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return GzipCorrupt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    // One byte of room beyond the cap tells an oversized payload apart
    // without inflating any further.
    const qint64 limit = maxSize + 1;
    qint64 written = 0;
    // Where the next bytes go: after the others, or over them again when
    // they are not kept.
    qint64 at = 0;
    int rc = Z_OK;
    while (rc == Z_OK && written < limit) {
        if (at == output.size()) {
            if (keep == KeepOutput || output.isEmpty()) {
                const qint64 step = qBound(firstInflateBytes, written, inflateStepBytes);
                output.resize(int(qMin(limit, written + step)));
            } else {
                at = 0;
            }
        }
        const qint64 room = qMin(qint64(output.size()) - at, limit - written);
        stream.next_out = reinterpret_cast<Bytef *>(output.data()) + at;
        stream.avail_out = uInt(room);
        rc = inflate(&stream, Z_NO_FLUSH);
        const qint64 produced = room - qint64(stream.avail_out);
        written += produced;
        at += produced;
    }
    // zlib checks the trailer of a gzip member itself; these are its words
    // for a CRC-32 or length that disagrees with the data.
    const bool checkFailed = rc == Z_DATA_ERROR && stream.msg
                             && (qstrcmp(stream.msg, "incorrect data check") == 0
                                 || qstrcmp(stream.msg, "incorrect length check") == 0);
    inflateEnd(&stream);

    GzipResult result = GzipCorrupt;
    if (written > maxSize)
        result = GzipTooLarge;
    else if (rc == Z_STREAM_END && written == 0 && stream.avail_in > 0)
        result = GzipEmptyBeforeMore;
    else if (rc == Z_STREAM_END)
        result = GzipDecoded;
    else if (rc == Z_OK || rc == Z_BUF_ERROR)
        result = GzipTruncated;
    else if (checkFailed)
        result = GzipCheckFailed;
    if (result != GzipDecoded) {
        output = QByteArray();
        return result;
    }
    output.resize(int(written));
    output.squeeze();
    return GzipDecoded;
}

HttpCommUtil::GzipResult HttpCommUtil::gzipUncompressBase64(const QByteArray &text, qint64 maxSize,
                                                             QByteArray &output)
{
    output.clear();
    QByteArray stream;
    if (!Base64Text::decode(text, stream))
        return GzipNotBase64;
    return gzipUncompress(stream, maxSize, output);
}

QString HttpCommUtil::gzipRefusalText(GzipResult result, qint64 maxSize)
{
    switch (result) {
    case GzipDecoded:
        break;
    case GzipTooLarge:
        return QStringLiteral("服务器返回的数据过大，解压后超过上限%1字节").arg(maxSize);
    case GzipTruncated:
        return QStringLiteral("服务器返回的压缩数据不完整");
    case GzipCheckFailed:
        return QStringLiteral("服务器返回的压缩数据校验失败");
    case GzipCorrupt:
        return QStringLiteral("服务器返回的压缩数据已损坏或不是gzip格式");
    case GzipEmptyBeforeMore:
        return QStringLiteral("服务器返回的压缩数据第一段为空，其后还有数据");
    case GzipNotBase64:
        return QStringLiteral("服务器返回的压缩数据不是有效的base64文本");
    }
    return QString();
}

JsonReader::Budget HttpCommUtil::plainAnswerBudget(const MarketMessageBase &message)
{
    JsonReader::Budget budget = message.payloadBudget();
    budget.items += answerHeaderItems;
    budget.containers += answerHeaderItems;
    // The answer's object holds the payload's.
    budget.depth += 1;
    return budget;
}

QString HttpCommUtil::innerMarketBaseUrl()
{
    return QStringLiteral("http://%1:%2%3")
        .arg(currentInnerMarketServer.IP, QString::number(currentInnerMarketServer.HttpPort),
             currentInnerMarketServer.Url);
}

QString HttpCommUtil::outerMarketBaseUrl()
{
    return QStringLiteral("http://%1:%2/")
        .arg(currentOuterMarketServer.IP, QString::number(currentOuterMarketServer.HttpPort));
}

void HttpCommUtil::setRequestTimeoutMs(int timeoutMs)
{
    requestTimeout.store(timeoutMs);
}

int HttpCommUtil::requestTimeoutMs()
{
    return requestTimeout.load();
}

HttpCommUtil::Reply HttpCommUtil::send(const QString &method, const QUrl &url,
                                       qint64 maxBodyBytes, Sending sending, const QByteArray &body)
{
    Tulvane::Http::HttpClient client;
    client.setTimeoutMs(requestTimeoutMs());
    client.setMaxBodyBytes(maxBodyBytes);
    Tulvane::Http::HttpRequest request;
    request.method = method;
    request.url = url;
    request.repeatable = sending == Repeatable;
    if (method == QLatin1String("POST"))
        request.headers.insert(QStringLiteral("Content-type"),
                               QStringLiteral("application/json;charset=UTF-8"));
    request.body()->data = body;
    const std::unique_ptr<Tulvane::Http::HttpResponse> response(client.send(&request));
    Reply reply;
    reply.status = response->status;
    reply.bodyTooLarge = response->bodyTooLarge;
    reply.timedOut = response->timedOut;
    if (response->body())
        reply.body = response->body()->data;
    return reply;
}

bool HttpCommUtil::readReply(MarketMessageBase &message, const Reply &reply, QJsonObject &answer)
{
    message.httpStatus = reply.status;
    if (reply.bodyTooLarge) {
        message.result = -1;
        message.message = QStringLiteral("服务器返回的数据超过上限");
        return false;
    }
    // No answer in time is not an error the server answered.
    if (reply.timedOut) {
        message.result = -1;
        message.message = QStringLiteral("服务器应答超时");
        return false;
    }
    if (reply.status != 200) {
        message.result = -1;
        message.message = QStringLiteral("服务器错误");
        return false;
    }
    // An empty answer is no answer: going on would open a connection with an
    // empty token or load zero instruments as if that were the market.
    if (reply.body.isEmpty()) {
        message.result = -1;
        message.message = QStringLiteral("服务器返回的数据为空");
        return false;
    }
    const JsonReader::Budget budget = plainAnswerBudget(message);
    switch (message.readAnswerText(reply.body, budget, answer)) {
    case MarketMessageBase::AnswerObject:
        return true;
    case MarketMessageBase::AnswerTooManyItems:
        message.result = -1;
        message.message = MarketMessageBase::tooManyItemsText(budget);
        LOG(ERROR) << QStringLiteral("%1的应答已拒绝：%2。长度:%3")
                          .arg(QLatin1String(message.metaObject()->className()), message.message)
                          .arg(reply.body.size());
        return false;
    case MarketMessageBase::AnswerRepeatedKey:
        LOG(ERROR) << QStringLiteral("服务器返回的数据含有重复的键，已拒绝。长度:%1").arg(reply.body.size());
        message.result = -1;
        message.message = QStringLiteral("服务器返回的数据含有重复的键");
        return false;
    case MarketMessageBase::AnswerMalformed:
        message.result = -1;
        message.message = QStringLiteral("无法解析服务器返回的数据");
        return false;
    case MarketMessageBase::AnswerNotObject:
        break;
    }
    message.result = -1;
    message.message = QStringLiteral("未能收到服务器端的响应");
    return false;
}

void HttpCommUtil::exchange(MarketMessageBase &message, const QString &url, Sending sending)
{
    const QByteArray body = QJsonDocument(message.toJson()).toJson(QJsonDocument::Compact);
    QJsonObject answer;
    if (readReply(message, send(QStringLiteral("POST"), QUrl(url), maxMarketAnswerBytes, sending, body),
                  answer))
        message.fromJson(answer);
}

std::unique_ptr<MarketGetLoginTokenMessage> HttpCommUtil::requestMarketToken(const QString &segment)
{
    return requestToken(innerMarketBaseUrl(), segment);
}

std::unique_ptr<MarketGetLoginTokenMessage> HttpCommUtil::requestOuterMarketToken(
    const QString &segment)
{
    return requestToken(outerMarketBaseUrl(), segment);
}

std::unique_ptr<MarketGetLoginTokenMessage> HttpCommUtil::requestToken(const QString &baseUrl,
                                                                       const QString &segment)
{
    auto message = std::make_unique<MarketGetLoginTokenMessage>();
    message->segment = segment;
    // The message draws the random text and the time; the envelope it adds
    // around them is not part of this request.
    const QJsonObject drawn = message->toJson();
    message->random = drawn.value(QLatin1String("random")).toString();
    message->datetime = qint64(drawn.value(QLatin1String("datetime")).toDouble());
    QJsonObject inner;
    inner.insert(QStringLiteral("random"), message->random);
    inner.insert(QStringLiteral("segment"), segment);
    inner.insert(QStringLiteral("datetime"), message->datetime);
    const QByteArray packed
        = gzipCompress(QJsonDocument(inner).toJson(QJsonDocument::Indented)).toBase64();
    QJsonObject outer;
    outer.insert(QStringLiteral("s"), QString::fromLatin1(packed));

    const Reply reply = send(QStringLiteral("POST"), QUrl(baseUrl + QLatin1String(tokenPath)),
                             maxMarketAnswerBytes, SentOnce,
                             QJsonDocument(outer).toJson(QJsonDocument::Compact));
    QJsonObject answer;
    if (!readReply(*message, reply, answer))
        return message;

    message->result = MarketMessageBase::readInt(answer.value(QLatin1String("result")));
    if (message->result != 0) {
        message->message = MarketMessageBase::readText(answer.value(QLatin1String("message")));
        return message;
    }
    QByteArray token;
    const GzipResult decoded = gzipUncompressBase64(
        MarketMessageBase::readText(answer.value(QLatin1String("token"))).toLatin1(), maxTokenBytes, token);
    if (decoded != GzipDecoded || token.isEmpty()) {
        message->result = -1;
        message->message = QStringLiteral("服务器端响应的解码失败");
        if (decoded != GzipDecoded)
            message->message += QStringLiteral("：") + gzipRefusalText(decoded, maxTokenBytes);
        return message;
    }
    message->token = QString::fromUtf8(token);
    return message;
}

void HttpCommUtil::waitWithEvents(int milliseconds)
{
    EventWait::waitWithEvents(milliseconds);
}

QDate HttpCommUtil::parseCompactDate(const QString &text)
{
    // toInt gives 0 for a missing or non-numeric part, and QDate refuses 0.
    return QDate(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}
