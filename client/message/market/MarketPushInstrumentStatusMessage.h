#pragma once

#include "message/market/MarketMessageBase.h"

// An instrument's state pushed on either connection (operation code 59); the
// market-data manager decodes it and discards it. Used on the manager's thread.
class MarketPushInstrumentStatusMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 59;

    explicit MarketPushInstrumentStatusMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &payload);
    // Reads the payload as innerParseImpl reads it.
    std::unique_ptr<PushPayloadSink> payloadSink() override;

    QString instrumentID;
    QString type;
    // Only JSON true sets it; 1 does not.
    bool clearFlag = false;

protected:
    // Pushes are parsed whatever their result; plain or compressed object.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;
};
