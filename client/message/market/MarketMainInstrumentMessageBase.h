#pragma once

#include "message/market/MarketListAnswer.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "message/market/MarketListReader.h"
#include "model/InstrumentModel.h"

#include <QList>

// The main and sub-main instruments of one market; the messages differ only
// in the keys read from each element.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketMainInstrumentMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::perProductInstrumentList; }
    void innerParseImpl(const QJsonObject &data);
    AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                              QJsonObject &answer) override;

    QList<InstrumentModel> mainInstrument;
    QList<InstrumentModel> submainInstrument;

protected:
    // `className` heads the description.
    MarketMainInstrumentMessageBase(const QString &className, MarketListReader::InstrumentKeys keys,
                                    qint32 session);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const MarketListReader::InstrumentKeys m_keys;
    MarketListAnswer m_answer;
};
