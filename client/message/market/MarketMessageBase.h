#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

// Base of every message exchanged with the market-data servers, over the HTTP
// API or over the TCP long connection. Holds the request envelope (command,
// version, session) and the header of an answer or push (opCode .. parseResult).
//
// A message object is used by one thread at a time and has no parent.
class MarketMessageBase : public QObject
{
    Q_OBJECT
public:
    MarketMessageBase() = default;
    ~MarketMessageBase() override = default;

    // The envelope {"command", "version", "session"} plus the class's own fields.
    QJsonObject toJson();
    // Fills the header from the answer, then lets the class parse its payload.
    bool fromJson(const QJsonObject &answer);

    virtual QString toString() = 0;

    // Strict JSON readers shared by the message classes: a whole number within
    // 32 bits, otherwise 0; a string, otherwise empty.
    static int readInt(const QJsonValue &value);
    static QString readText(const QJsonValue &value);

    // The payload rule: "data" as it stands, which must be a non-empty object
    // (array); or, when compressFlag > 0, the base64 text of a gzip stream
    // holding a JSON object (array), taken even when empty. Returns false when
    // no payload could be had, a compressed one that decompresses to nothing
    // included.
    bool payloadObject(const QJsonObject &answer, QJsonObject &payload) const;
    bool payloadArray(const QJsonObject &answer, QJsonArray &payload) const;

    // What a compressed payload of this kind may inflate to, checked while it
    // inflates. An answer may carry every instrument with its trading
    // segments; a push carries one instrument's quote, bars, deal or state, or
    // the products' trading states, and a server that sends more is refused
    // before it costs the market-data thread its time and memory.
    static constexpr qint64 maxPushPayloadBytes = 1024 * 1024;
    virtual qint64 maxPayloadBytes() const;

    qint16 command = 0;
    qint8 version = 1;
    qint32 session = 0;
    qint32 httpStatus = -1;

    qint16 opCode = 0;
    qint8 versionRet = 0;
    qint32 result = 0;
    QString message;
    qint8 compressFlag = 0;
    bool parseResult = false;

protected:
    virtual bool fromJsonImpl(const QJsonObject &answer) = 0;
    virtual void toJsonImpl(QJsonObject &request) = 0;

private:
    QJsonValue payloadValue(const QJsonObject &answer) const;
};
