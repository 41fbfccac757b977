#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/InstrumentModel.h"

#include <QList>

// The domestic instrument list of one instrument type (asked for 0, 1 and 2;
// the caller merges the answers).
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetInstrumentMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    MarketGetInstrumentMessage(qint32 session, qint32 instrumentType);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    qint32 instrumentType = 0;
    QList<InstrumentModel> instrumentList;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
