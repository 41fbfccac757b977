#pragma once

#include "message/market/MarketListAnswer.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "model/InstrumentModel.h"

#include <QList>

// The domestic continuous-main instruments: every record has productClass
// "888", category 3 and the id of the real instrument it follows.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetContinuousMainInstrumentMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetContinuousMainInstrumentMessage(qint32 session);

    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::perProductInstrumentList; }
    void innerParseImpl(const QJsonObject &data);
    AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                              QJsonObject &answer) override;

    QList<InstrumentModel> continuousMainInstrument;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    MarketListAnswer m_answer;
};
