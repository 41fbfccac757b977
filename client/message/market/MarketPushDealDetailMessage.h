#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/InstrumentDealDetailModel.h"

// One deal pushed on either connection (operation code 52). Created, parsed
// and dropped on the market-data manager's thread, one per frame.
class MarketPushDealDetailMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 52;

    explicit MarketPushDealDetailMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &payload);
    // Reads the payload as innerParseImpl reads it.
    std::unique_ptr<PushPayloadSink> payloadSink() override;

    QString instrumentID;
    // Kept; nothing reads it.
    QString type;
    // From the object "dealDetail", read leniently; a missing one reads as
    // empty, which gives the time 00:00:00 and the nature "双开".
    InstrumentDealDetailModel dealDetail;

protected:
    // Pushes are parsed whatever their result; plain or compressed object.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;
};
