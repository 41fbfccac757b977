#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/ExchangeModel.h"

#include <QList>

// The domestic exchanges (code and name).
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a success with no exchanges.
class MarketGetExchangeMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetExchangeMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    QList<ExchangeModel> exchangeList;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
