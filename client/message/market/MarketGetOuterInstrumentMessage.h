#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/InstrumentModel.h"

#include <QList>

// The overseas instrument list; ids carry the exchange (AB2406.EXA). The
// instrument type sent is always 0.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetOuterInstrumentMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterInstrumentMessage(qint32 session, qint32 instrumentType);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    qint32 instrumentType = 0;
    QList<InstrumentModel> instrumentList;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
