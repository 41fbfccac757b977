#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "message/market/TradingDaySegment.h"

#include <QList>
#include <QMap>
#include <QStringList>

// The trading-segment requests of both markets, from whose answers the chart
// window builds its time axis: the segments of `tradingDay`, or of the days
// the server chooses when it is 0 or less. The domestic answer holds one
// member per instrument id, the overseas one an array of instrument entries.
//
// Created, sent, parsed, read and destroyed on the caller's thread (the chart
// window's). An empty compressed payload is a success with no segments.
class MarketSegmentMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::segments(tradingDaySegments.size()); }
    void innerParseImpl(const QJsonObject &data);

    qint32 tradingDay = 0;
    // One entry per requested key; parsing appends segments and adds no entry.
    QMap<QString, QList<TradingDaySegment>> tradingDaySegments;

protected:
    // `className` heads the description; `outer` selects overseas keys
    // (id.exchange) and the overseas answer form. Repeated keys are asked for
    // once.
    MarketSegmentMessageBase(const QString &className, qint32 session,
                             const QStringList &instrumentKeys, qint32 tradingDay, bool outer);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
};
