#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/ProductModel.h"

#include <QList>

// The domestic futures products with their trading times.
//
// Created, sent, parsed and read on the thread that loads the reference data.
// An empty compressed payload is a failure.
class MarketGetProductMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetProductMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    QList<ProductModel> productList;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
