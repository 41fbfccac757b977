#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/QuoteServerStatusModel.h"

// Heartbeat of a market-data session (operation code 120): the request is the
// bare envelope, the answer brings the server's clock, trading period and
// trading day. Built, sent and parsed on the market-data manager's thread.
class MarketHeartbeatMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 120;

    explicit MarketHeartbeatMessage(qint32 session);

    QString toString() override;
    // Reads the answer's "data" keys; missing keys give 0 or empty text.
    void innerParseImpl(const QJsonObject &data);
    // The server's status of a heartbeat's "timestamp", "period" and
    // "tradingDay".
    static QuoteServerStatusModel serverStatusOf(const QString &timestamp, qint32 period, const QString &tradingDay);
    // Reads the answer's "data" as innerParseImpl reads it.
    std::unique_ptr<PushPayloadSink> payloadSink() override;

    QuoteServerStatusModel serverStatus;

protected:
    // A non-zero result returns false and leaves serverStatus at its
    // defaults. The answer is never compressed: "c" is ignored and a "data"
    // that is not an object reads as an empty one.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // The heartbeat sends nothing beyond the envelope.
    void toJsonImpl(QJsonObject &request) override;
};
