#pragma once

#include "message/market/MarketListAnswer.h"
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
    void innerParseImpl(const QJsonObject &data);
    AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                              QJsonObject &answer) override;

    QList<InstrumentModel> nightInstrument;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    MarketListAnswer m_answer;
};
