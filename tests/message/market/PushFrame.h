#pragma once

#include "message/market/HttpCommUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <ostream>

// Frames as the market-data server sends them, with the payload either as it
// stands or gzip-compressed and base64-encoded under "c": 1.
enum class PayloadForm { Plain, Compressed };

inline std::ostream &operator<<(std::ostream &out, PayloadForm form)
{
    return out << (form == PayloadForm::Plain ? "Plain" : "Compressed");
}

inline QJsonObject parseJson(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

inline QString packedPayload(const QByteArray &json)
{
    return QString::fromLatin1(HttpCommUtil::gzipCompress(json).toBase64());
}

// payload: JSON text of the "data" member (object or array).
inline QJsonObject pushFrame(int opCode, const QByteArray &payload, PayloadForm form, int result = 0)
{
    QJsonObject frame;
    frame.insert("opCode", opCode);
    frame.insert("versionRet", 1);
    frame.insert("result", result);
    if (form == PayloadForm::Compressed) {
        frame.insert("c", 1);
        frame.insert("data", packedPayload(payload));
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        frame.insert("data", document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
    }
    return frame;
}

inline const char *formName(PayloadForm form)
{
    return form == PayloadForm::Plain ? "Plain" : "Compressed";
}
