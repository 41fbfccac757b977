#include "message/market/MarketMessageBase.h"

#include "message/market/HttpCommUtil.h"
#include "util/JsonKeyCheck.h"

#include <easylogging++.h>

#include <cmath>
#include <limits>
#include <utility>

QJsonObject MarketMessageBase::toJson()
{
    QJsonObject request;
    request.insert("command", int(command));
    request.insert("version", int(version));
    request.insert("session", int(session));
    toJsonImpl(request);
    return request;
}

bool MarketMessageBase::fromJson(const QJsonObject &answer)
{
    opCode = qint16(readInt(answer.value("opCode")));
    versionRet = qint8(readInt(answer.value("versionRet")));
    result = readInt(answer.value("result"));
    message = readText(answer.value("message"));
    compressFlag = qint8(readInt(answer.value("c")));
    parseResult = fromJsonImpl(answer);
    return parseResult;
}

qint64 MarketMessageBase::maxPayloadBytes() const
{
    return HttpCommUtil::maxUncompressedSize;
}

int MarketMessageBase::readInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<qint32>::min()
        || d > std::numeric_limits<qint32>::max())
        return 0;
    return int(d);
}

QString MarketMessageBase::readText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

QJsonValue MarketMessageBase::payloadValue(const QJsonObject &answer) const
{
    const QJsonValue data = answer.value("data");
    if (compressFlag <= 0)
        return data;
    if (!data.isString())
        return QJsonValue();
    const QByteArray packed = QByteArray::fromBase64(data.toString().toUtf8());
    const QByteArray plain = HttpCommUtil::gzipUncompress(packed, maxPayloadBytes());
    if (plain.isEmpty())
        return QJsonValue();
    QJsonDocument doc;
    const JsonKeyCheck::DocumentRead read = JsonKeyCheck::readDocument(plain, doc);
    if (read == JsonKeyCheck::DocumentRepeatedKey)
        LOG(ERROR) << QStringLiteral("压缩数据含有重复的键，已丢弃。opCode:%1").arg(opCode);
    if (read != JsonKeyCheck::DocumentParsed)
        return QJsonValue();
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QJsonValue();
}

// An empty plain "data" means the server sent nothing; a compressed document
// was sent on purpose, so "{}" or "[]" there is a valid, empty payload (a
// trade-status push with an empty list, for one).
bool MarketMessageBase::payloadObject(const QJsonObject &answer, QJsonObject &payload) const
{
    const QJsonValue value = payloadValue(answer);
    if (!value.isObject())
        return false;
    QJsonObject object = value.toObject();
    if (compressFlag <= 0 && object.isEmpty())
        return false;
    payload = std::move(object);
    return true;
}

bool MarketMessageBase::payloadArray(const QJsonObject &answer, QJsonArray &payload) const
{
    const QJsonValue value = payloadValue(answer);
    if (!value.isArray())
        return false;
    QJsonArray array = value.toArray();
    if (compressFlag <= 0 && array.isEmpty())
        return false;
    payload = std::move(array);
    return true;
}
