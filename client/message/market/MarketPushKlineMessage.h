#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/PushKlineBar.h"

#include <QVector>

// K-line bars pushed on the domestic connection (operation code 51). Created,
// parsed and dropped on the market-data manager's thread, one per frame.
class MarketPushKlineMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 51;

    explicit MarketPushKlineMessage(qint32 session);

    QString toString() override;
    void innerParseImpl(const QJsonObject &payload);

    QString instrumentID;
    // Kept; nothing reads it.
    QString type;
    // The bars under the first key of "klines" only.
    QVector<PushKlineBar> klines;

protected:
    // Pushes are parsed whatever their result; plain or compressed object.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;
};
