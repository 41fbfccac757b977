/*
 * Writes the request envelope, reads the answer header and turns "data" into a payload for the
 * message classes. An answer's text passes through readAnswerText, which keeps the "data" string
 * aside, then through fromJson, which fills the header before the class's own parsing asks for the
 * payload. That payload is either taken as it stands or decoded, inflated and parsed within limits
 * derived from maxPayloadBytes(). The steps share compressFlag, opCode and m_dataText, so the
 * payload methods rely on the header having been read first.
 */
#include "message/market/MarketMessageBase.h"

#include "message/market/HttpCommUtil.h"
#include "message/market/PushPayloadSink.h"
#include "util/Base64Text.h"
#include "util/JsonStringBytes.h"
#include "util/JsonTreeBuilder.h"

#include <easylogging++.h>

#include <cmath>
#include <optional>
#include <limits>

namespace {

// What a payload's inflation came to.
MarketMessageBase::PayloadRead inflated(const MarketMessageBase &message, HttpCommUtil::GzipResult result,
                                        const QByteArray &plain, QString &refusal)
{
    // The limit quoted in the refusal comes from the message's own virtual cap, the same one its
    // inflation was held to.
    if (result != HttpCommUtil::GzipDecoded)
        return message.refusePayload(HttpCommUtil::gzipRefusalText(result, message.maxPayloadBytes()), refusal);
    // Emptiness is judged only after a successful inflation, so a valid stream of zero bytes is
    // told apart from a broken one.
    return plain.isEmpty() ? MarketMessageBase::PayloadEmpty : MarketMessageBase::PayloadParsed;
}

} // namespace

QJsonObject MarketMessageBase::toJson()
{
    QJsonObject request;
    request.insert("command", int(command));
    request.insert("version", int(version));
    request.insert("session", int(session));
    // Runs after the envelope is filled: a class that inserts "command", "version" or "session"
    // itself replaces the value above.
    toJsonImpl(request);
    return request;
}

std::unique_ptr<PushPayloadSink> MarketMessageBase::payloadSink()
{
    return nullptr;
}

bool MarketMessageBase::fromJson(const QJsonObject &answer)
{
    opCode = qint16(readInt(answer.value("opCode")));
    versionRet = qint8(readInt(answer.value("versionRet")));
    result = readInt(answer.value("result"));
    message = readText(answer.value("message"));
    compressFlag = qint8(readInt(answer.value("c")));
    // The header must be complete by now, because the class's parsing looks at result, and the
    // payload rule at compressFlag and opCode.
    parseResult = fromJsonImpl(answer);
    // Dropped only after parsing, which may still need the bytes. Keeping them longer would let a
    // later answer with an empty "data" string be read from this one's text.
    m_dataText = QByteArray();
    return parseResult;
}

MarketMessageBase::AnswerRead MarketMessageBase::readAnswerText(const QByteArray &text,
                                                                const JsonReader::Budget &budget,
                                                                QJsonObject &answer)
{
    QJsonDocument document;
    JsonTreeBuilder tree;
    tree.keepRootText("data");
    switch (JsonReader::readDocument(text, document, budget, tree)) {
    case JsonReader::DocumentParsed:
        break;
    case JsonReader::DocumentTooManyItems:
        return AnswerTooManyItems;
    case JsonReader::DocumentRepeatedKey:
        return AnswerRepeatedKey;
    case JsonReader::DocumentMalformed:
        return AnswerMalformed;
    }
    if (!document.isObject())
        return AnswerNotObject;
    // Reached only when the whole text was accepted, so a refused text leaves both the caller's
    // object and the kept bytes as they were.
    answer = document.object();
    keepDataText(tree.takeKeptText());
    return AnswerObject;
}

JsonReader::Budget MarketMessageBase::payloadBudget() const
{
    return payloadBudgetOf(maxPayloadBytes());
}

JsonReader::Budget MarketMessageBase::payloadBudgetOf(qint64 cap)
{
    JsonReader::Budget budget;
    // With the default cap of 1048576 bytes this allows 104857 values or keys and 16384 objects or
    // arrays. The two limits below do not grow with the cap.
    budget.items = std::size_t(cap / bytesPerPayloadItem);
    budget.containers = std::size_t(cap / bytesPerPayloadContainer);
    budget.objectKeys = std::size_t(maxPayloadObjectKeys);
    budget.depth = std::size_t(maxPayloadDepth);
    return budget;
}

int MarketMessageBase::readInt(const QJsonValue &value)
{
    // Numbers sent as text are not converted: "5" reads as 0.
    return value.isDouble() ? wholeInt(value.toDouble()) : 0;
}

int MarketMessageBase::wholeInt(double value)
{
    // The range is checked before the cast, since converting a double that does not fit an int is
    // undefined. 3.5 and 3000000000 both give 0, and so does NaN, which differs even from its own
    // floor.
    if (value != std::floor(value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return 0;
    return int(value);
}

QString MarketMessageBase::readText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

MarketMessageBase::PayloadRead MarketMessageBase::readPayload(const QJsonObject &answer, bool array,
                                                             QJsonValue &payload, QString &refusal) const
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    const auto hasType = [array](const QJsonValue &value) { return array ? value.isArray() : value.isObject(); };
    // An empty plain "data" means the server sent nothing; a compressed
    // document was sent on purpose, so "{}" or "[]" there is a valid, empty
    // payload (a trade-status push with an empty list, for one).
    if (compressFlag <= 0) {
        if (!hasType(data)) {
            // A missing or null "data" is reported as empty, another type as a format error.
            // Refusals of plain data are returned without a log entry, unlike those that go
            // through refusePayload.
            refusal = data.isUndefined() || data.isNull() ? QStringLiteral("服务器返回的数据为空")
                                                          : QStringLiteral("服务器返回的数据格式错误");
            return PayloadFailed;
        }
        if (array ? data.toArray().isEmpty() : data.toObject().isEmpty()) {
            refusal = QStringLiteral("服务器返回的数据为空");
            return PayloadFailed;
        }
        payload = data;
        return PayloadParsed;
    }

    QByteArray plain;
    const PayloadRead inflated = inflatePayload(answer, plain, refusal);
    // An empty or failed inflation is handed back unchanged, so the parser below is never given
    // zero bytes, which it would have to call malformed.
    if (inflated != PayloadParsed)
        return inflated;
    // The same budget is passed on to the refusal, so that its text quotes the limits that were
    // really applied.
    const JsonReader::Budget budget = payloadBudget();
    QJsonDocument doc;
    switch (JsonReader::readDocument(plain, doc, budget)) {
    case JsonReader::DocumentParsed:
        break;
    case JsonReader::DocumentRepeatedKey:
        return refusePayloadText(JsonReader::RepeatedKey, budget, refusal);
    case JsonReader::DocumentTooManyItems:
        return refusePayloadText(JsonReader::TooManyItems, budget, refusal);
    case JsonReader::DocumentMalformed:
        return refusePayloadText(JsonReader::Malformed, budget, refusal);
    }
    // Well-formed JSON can still be of the wrong kind: "[]" is refused where an object is wanted.
    if (array ? !doc.isArray() : !doc.isObject())
        return refusePayload(QStringLiteral("服务器返回的数据格式错误"), refusal);
    payload = array ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    return PayloadParsed;
}

MarketMessageBase::PayloadRead MarketMessageBase::inflatePayload(const QJsonObject &answer, QByteArray &plain,
                                                                QString &refusal) const
{
    const QJsonValue data = answer.value(QLatin1String("data"));
    // Nothing to inflate counts as a failure, not as PayloadEmpty, which is kept for a stream that
    // was sent and held zero bytes.
    if (data.isUndefined() || data.isNull()) {
        refusal = QStringLiteral("服务器返回的数据为空");
        return PayloadFailed;
    }
    if (!data.isString())
        return refusePayload(QStringLiteral("服务器返回的压缩数据不是文本"), refusal);
    if (!m_dataText.isNull() && data.toString().isEmpty())
        return inflatePayloadText(m_dataText, plain, refusal);
    // The gzip stream is decoded from the string's bytes where the answer
    // holds them: a stream of 32 MB comes as 43 MB of base64 text, which
    // QJsonValue::toString() would first copy into 86 MB of UTF-16.
    QByteArray stream;
    // The decoder can be made only once the text's size is known, so the first callback creates it
    // and the second feeds it.
    std::optional<Base64Text> decoder;
    const bool read = JsonStringBytes::read(
        answer, QLatin1String("data"), [&](std::size_t size) { decoder.emplace(stream, size); },
        [&](const char *bytes, std::size_t size) { decoder->feed(bytes, size); });
    // finish() is reached only if the string was read and a decoder exists; otherwise the payload
    // is refused as not being base64.
    const bool isBase64 = read && decoder && decoder->finish();
    // The cap applies to the inflated bytes, not to the length of the base64 text.
    const qint64 cap = maxPayloadBytes();
    return inflated(*this, isBase64 ? HttpCommUtil::gzipUncompress(stream, cap, plain) : HttpCommUtil::GzipNotBase64,
                    plain, refusal);
}

MarketMessageBase::PayloadRead MarketMessageBase::inflatePayloadText(const QByteArray &text, QByteArray &plain,
                                                                    QString &refusal) const
{
    return inflated(*this, HttpCommUtil::gzipUncompressBase64(text, maxPayloadBytes(), plain), plain, refusal);
}

MarketMessageBase::PayloadRead MarketMessageBase::refusePayloadText(JsonReader::Result read,
                                                                    const JsonReader::Budget &budget,
                                                                    QString &refusal) const
{
    switch (read) {
    case JsonReader::RepeatedKey:
        return refusePayload(QStringLiteral("服务器返回的数据含有重复的键"), refusal);
    case JsonReader::TooManyItems:
        return refusePayload(tooManyItemsText(budget), refusal);
    case JsonReader::Read:
    case JsonReader::Malformed:
    case JsonReader::Stopped:
        break;
    }
    // Results without a wording of their own share this general one.
    return refusePayload(QStringLiteral("无法解析服务器返回的数据"), refusal);
}

MarketMessageBase::PayloadRead MarketMessageBase::refusePayload(const QString &reason, QString &refusal) const
{
    // metaObject() is virtual, so the entry names the concrete message class rather than this
    // base.
    LOG(ERROR) << QStringLiteral("%1的压缩数据无法解码，已拒绝：%2。opCode:%3")
                      .arg(QLatin1String(metaObject()->className()), reason)
                      .arg(opCode);
    refusal = reason;
    return PayloadFailed;
}

MarketMessageBase::PayloadRead MarketMessageBase::readPayloadObject(const QJsonObject &answer, QJsonObject &payload,
                                                                   QString &refusal) const
{
    QJsonValue value;
    const PayloadRead read = readPayload(answer, false, value, refusal);
    // The caller's object is written only on success; after an empty or failed read it keeps what
    // it held.
    if (read == PayloadParsed)
        payload = value.toObject();
    return read;
}

bool MarketMessageBase::payloadObject(const QJsonObject &answer, QJsonObject &payload) const
{
    QString refusal;
    // PayloadEmpty also gives false here. The reason is dropped, so a caller that wants to show it
    // must use readPayloadObject.
    return readPayloadObject(answer, payload, refusal) == PayloadParsed;
}

bool MarketMessageBase::payloadArray(const QJsonObject &answer, QJsonArray &payload) const
{
    QJsonValue value;
    QString refusal;
    if (readPayload(answer, true, value, refusal) != PayloadParsed)
        return false;
    payload = value.toArray();
    return true;
}

QString MarketMessageBase::tooManyItemsText(const JsonReader::Budget &budget)
{
    return QStringLiteral("服务器返回的数据所含的值过多（上限：%1个值或键，%2个对象或数组，每个对象%3个键）")
        .arg(budget.items)
        .arg(budget.containers)
        .arg(budget.objectKeys);
}
