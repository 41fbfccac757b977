#include "message/market/HttpCommUtil.h"

#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketMessageBase.h"
#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/JsonKeyCheck.h"
#include "util/EventWait.h"
#include "util/MarketServerAddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>

#include <easylogging++.h>
#include <zlib.h>

#include <atomic>
#include <vector>

namespace {
// 31 = 15 window bits plus the gzip wrapper: only gzip streams are accepted.
constexpr int gzipWindowBits = 31;

std::atomic<int> requestTimeout{Tulvane::Http::HttpClient::defaultTimeoutMs};

const char *const tokenPath = "login/token";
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

QByteArray HttpCommUtil::gzipUncompress(const QByteArray &data, qint64 maxSize, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QByteArray output;
    if (data.isEmpty())
        return output;

    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return output;

    // Inflation writes straight into the output, which grows by steps of at
    // most one 40 MiB buffer. A fixed 40 MiB heap buffer per call would cost a
    // fresh mapping for every small compressed push; the first step is sized
    // from the input instead (JSON rarely inflates more than eightfold).
    qint64 step = qMin<qint64>(
        qBound<qint64>(minimumUncompressStep, qint64(data.size()) * 8, uncompressBufferSize),
        maxSize + 1);
    qint64 written = 0;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    for (;;) {
        // One byte of room beyond the cap tells an oversized payload apart.
        const qint64 room = qMin(step, maxSize + 1 - written);
        output.resize(int(written + room));
        stream.next_out = reinterpret_cast<Bytef *>(output.data()) + written;
        stream.avail_out = uInt(room);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        written += room - qint64(stream.avail_out);
        if (written > maxSize) {
            LOG(ERROR) << "解压数据超过上限" << maxSize << "字节，已丢弃";
            inflateEnd(&stream);
            if (tooLarge)
                *tooLarge = true;
            return QByteArray();
        }
        if (rc != Z_OK || stream.avail_out != 0)
            break;
        step = qMin(step * 2, qint64(uncompressBufferSize));
    }
    inflateEnd(&stream);
    output.resize(int(written));
    output.squeeze();
    return output;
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
                                       qint64 maxBodyBytes, const QByteArray &body)
{
    Tulvane::Http::HttpClient client;
    client.setTimeoutMs(requestTimeoutMs());
    client.setMaxBodyBytes(maxBodyBytes);
    Tulvane::Http::HttpRequest request;
    request.method = method;
    request.url = url;
    if (method == QLatin1String("POST"))
        request.headers.insert(QStringLiteral("Content-type"),
                               QStringLiteral("application/json;charset=UTF-8"));
    request.body()->data = body;
    const std::unique_ptr<Tulvane::Http::HttpResponse> response(client.send(&request));
    Reply reply;
    reply.status = response->status;
    reply.bodyTooLarge = response->bodyTooLarge;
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
    QJsonDocument document;
    switch (JsonKeyCheck::readDocument(reply.body, document)) {
    case JsonKeyCheck::DocumentParsed:
        break;
    case JsonKeyCheck::DocumentRepeatedKey:
        LOG(ERROR) << QStringLiteral("服务器返回的数据含有重复的键，已拒绝。长度:%1").arg(reply.body.size());
        message.result = -1;
        message.message = QStringLiteral("服务器返回的数据含有重复的键");
        return false;
    case JsonKeyCheck::DocumentMalformed:
        message.result = -1;
        message.message = QStringLiteral("无法解析服务器返回的数据");
        return false;
    }
    if (!document.isObject()) {
        message.result = -1;
        message.message = QStringLiteral("未能收到服务器端的响应");
        return false;
    }
    answer = document.object();
    return true;
}

void HttpCommUtil::exchange(MarketMessageBase &message, const QString &url)
{
    const QByteArray body = QJsonDocument(message.toJson()).toJson(QJsonDocument::Compact);
    QJsonObject answer;
    if (readReply(message, send(QStringLiteral("POST"), QUrl(url), maxMarketAnswerBytes, body),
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
                             maxMarketAnswerBytes,
                             QJsonDocument(outer).toJson(QJsonDocument::Compact));
    QJsonObject answer;
    if (!readReply(*message, reply, answer))
        return message;

    message->result = MarketMessageBase::readInt(answer.value(QLatin1String("result")));
    if (message->result != 0) {
        message->message = MarketMessageBase::readText(answer.value(QLatin1String("message")));
        return message;
    }
    const QByteArray token = gzipUncompress(QByteArray::fromBase64(
        MarketMessageBase::readText(answer.value(QLatin1String("token"))).toUtf8()));
    if (token.isEmpty()) {
        message->result = -1;
        message->message = QStringLiteral("服务器端响应的解码失败");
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
