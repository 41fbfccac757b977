#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/InstrumentModel.h"

#include <QList>

// The domestic main and sub-main instruments.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetMainInstrumentMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetMainInstrumentMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    QList<InstrumentModel> mainInstrument;
    QList<InstrumentModel> submainInstrument;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
