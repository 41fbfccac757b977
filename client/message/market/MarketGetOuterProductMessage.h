#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/ProductModel.h"

#include <QList>

// The overseas products; product ids carry the exchange (AB.EXA).
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetOuterProductMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetOuterProductMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    QList<ProductModel> productList;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
