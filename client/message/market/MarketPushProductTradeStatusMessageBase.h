#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/ProductTradeStatusItem.h"

#include <QJsonArray>
#include <QVector>

// Products' trading states pushed on either connection (operation code 60);
// the payload is an array, one element per product, and the messages differ
// only in the form of the product key. Created, parsed and dropped on the
// market-data manager's thread, one per frame.
class MarketPushProductTradeStatusMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 60;

    QString toString() override;
    // One entry per element in array order; an element that is not an object
    // reads as an empty one.
    void innerParseImpl(const QJsonArray &payload);
    // Reads the payload as innerParseImpl reads it.
    std::unique_ptr<PushPayloadSink> payloadSink() override;

    QVector<ProductTradeStatusItem> tradeStatusList;

protected:
    // `className` heads the description; `outer` reads the product key as
    // "productCd", ".", "exchangeID".
    MarketPushProductTradeStatusMessageBase(const QString &className, bool outer, qint32 session);

    // Pushes are parsed whatever their result; plain or compressed array.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
};
