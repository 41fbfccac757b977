#pragma once

#include "message/market/MarketListAnswer.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "message/market/MarketListReader.h"
#include "model/InstrumentModel.h"

#include <QList>

// The instrument list of one market for one instrument type; the messages
// differ only in the keys read from each element.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload, or one that lists no instrument, is a
// failure: the caller would load an empty market.
class MarketInstrumentListMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::instrumentList; }
    void innerParseImpl(const QJsonObject &data);
    AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                              QJsonObject &answer) override;

    qint32 instrumentType = 0;
    QList<InstrumentModel> instrumentList;

protected:
    // `className` heads the description.
    MarketInstrumentListMessageBase(const QString &className, MarketListReader::InstrumentKeys keys,
                                    qint32 session, qint32 instrumentType);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const MarketListReader::InstrumentKeys m_keys;
    MarketListAnswer m_answer;
};
