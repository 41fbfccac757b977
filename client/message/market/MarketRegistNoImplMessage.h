#pragma once

#include "message/market/MarketMessageBase.h"

// What a registration caller receives when neither market needed a request:
// `command` 0, the domestic session. Never sent.
class MarketRegistNoImplMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    explicit MarketRegistNoImplMessage(qint32 session);

    QString toString() override;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
