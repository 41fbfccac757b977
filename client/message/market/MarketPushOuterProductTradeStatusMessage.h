#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/ProductTradeStatusItem.h"

#include <QJsonArray>
#include <QVector>

// Products' trading states pushed on the overseas connection (operation code
// 60); the payload is an array, one element per product. Created, parsed and
// dropped on the market-data manager's thread, one per frame.
class MarketPushOuterProductTradeStatusMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 60;

    explicit MarketPushOuterProductTradeStatusMessage(qint32 session);

    QString toString() override;
    // One entry per element in array order; an element that is not an object
    // reads as an empty one.
    void innerParseImpl(const QJsonArray &payload);

    // Product keys are "productCd", ".", "exchangeID".
    QVector<ProductTradeStatusItem> tradeStatusList;

protected:
    // Pushes are parsed whatever their result; plain or compressed array.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;
};
