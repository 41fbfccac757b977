#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/ExchangeModel.h"

#include <QList>

// The overseas exchanges (code, name and simplified name); codes are kept
// as sent.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a success with no exchanges.
class MarketGetOuterExchangeMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetOuterExchangeMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    QList<ExchangeModel> exchangeList;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
