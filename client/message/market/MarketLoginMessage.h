#pragma once

#include "message/market/MarketMessageBase.h"

// The first frame on a new market-data connection (operation code 100): it
// logs in with the token, and the answer of the same code is parsed into the
// same object. Built, sent and parsed on the market-data manager's thread.
class MarketLoginMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 100;

    explicit MarketLoginMessage(const QString &token);

    // Shows the token masked: the text ends up in log files.
    QString toString() override;
    // Reads the answer's "data" keys; missing keys give 0.
    void innerParseImpl(const QJsonObject &data);
    // Reads the answer's "data" as innerParseImpl reads it.
    std::unique_ptr<PushPayloadSink> payloadSink() override;

    QString token;
    qint32 sessionId = 0;
    // Carried by the answer; the client keeps it without acting on it.
    qint16 port = 0;
    // Carried by the answer; the client keeps it without acting on it.
    qint32 loadBalanceInterval = 0;
    qint32 sessionTimeoutCount = 0;
    // Milliseconds.
    qint32 sessionTimeoutUnit = 0;

protected:
    // A failed login (non-zero result) returns false and leaves the session
    // fields as they were. The answer is never compressed: "c" is ignored and
    // a "data" that is not an object reads as an empty one.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // "data": {"token": token}
    void toJsonImpl(QJsonObject &request) override;
};
