#pragma once

#include "message/market/MarketListAnswer.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "model/ExchangeModel.h"

#include <QList>

// The exchange list of one market; the messages differ only in the keys read
// from each element.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a success with no exchanges.
class MarketExchangeListMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::exchangeList; }
    void innerParseImpl(const QJsonObject &data);
    AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                              QJsonObject &answer) override;

    QList<ExchangeModel> exchangeList;

protected:
    // `className` heads the description.
    MarketExchangeListMessageBase(const QString &className, bool outer, qint32 session);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
    MarketListAnswer m_answer;
};
