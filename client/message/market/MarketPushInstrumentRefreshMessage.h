#pragma once

#include "message/market/MarketMessageBase.h"

// Notice on either connection (operation code 200) that the instrument lists
// changed; the push itself is the notice and carries no payload. Used on the
// market-data manager's thread.
class MarketPushInstrumentRefreshMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 200;

    explicit MarketPushInstrumentRefreshMessage(qint32 session);

    QString toString() override;
    // Reads nothing.
    std::unique_ptr<PushPayloadSink> payloadSink() override;

protected:
    // Reads no payload; every frame is accepted.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;
};
