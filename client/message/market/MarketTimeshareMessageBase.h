#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "message/market/TimeshareItem.h"

#include <QJsonValue>
#include <QList>
#include <QMap>

// The time-share requests of both markets for one instrument: its one-minute
// points of the trading day the answer names. The messages differ only in
// key form.
//
// Created, sent, parsed, read and destroyed on the caller's thread (the chart
// window's). An empty compressed payload is a success with no points.
class MarketTimeshareMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::timeshare; }

    // Every key optional and read leniently; a non-object gives an all-zero
    // point. A price beyond what a float holds (MarketPriceRange) refuses the
    // point: the reason, naming the key, or empty.
    static QString readPoint(const QJsonValue &point, TimeshareItem &item);

    // From the answer's "tradingDay"; 0 until an answer is parsed.
    qint32 tradingDay = 0;
    // One entry per requested key; parsing appends points and adds no entry.
    QMap<QString, QList<TimeshareItem>> timeshare;

protected:
    // `className` heads the description; `outer` selects overseas keys
    // (id.exchange) in request and answer.
    MarketTimeshareMessageBase(const QString &className, qint32 session,
                               const QString &instrumentKey, bool outer);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
};
