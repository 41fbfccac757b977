#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "model/InstrumentModel.h"

#include <QList>

// The domestic instruments that trade in the night session.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetNightInstrumentMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetNightInstrumentMessage(qint32 session);

    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::instrumentList; }
    void innerParseImpl(QJsonObject &data);

    QList<InstrumentModel> nightInstrument;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
