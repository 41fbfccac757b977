#pragma once

#include "message/market/MarketListAnswer.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "model/ProductModel.h"

#include <QList>

// The domestic option products with their trading times.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetOptionProductMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetOptionProductMessage(qint32 session);

    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::productList; }
    void innerParseImpl(const QJsonObject &data);
    AnswerRead readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                              QJsonObject &answer) override;

    QList<ProductModel> optionProductList;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    MarketListAnswer m_answer;
};
