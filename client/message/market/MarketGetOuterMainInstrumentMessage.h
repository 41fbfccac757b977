#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/InstrumentModel.h"

#include <QList>

// The overseas main and sub-main instruments; ids carry the exchange. The
// answer has no option or combination keys, so strikePrice and
// underlyingMultiple keep -1.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetOuterMainInstrumentMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetOuterMainInstrumentMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    QList<InstrumentModel> mainInstrument;
    QList<InstrumentModel> submainInstrument;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
