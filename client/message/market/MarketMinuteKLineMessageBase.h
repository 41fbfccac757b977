#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "model/InstrumentKLineData.h"

#include <QJsonValue>
#include <QMap>

// The minute bar requests of both markets for one instrument; the messages
// differ only in key form. The answer holds up to `count` bars of
// `minuteUnit` minutes before the minute `datetime` (yyyyMMddHHmm, local
// time; the most recent bars when it is 0 or less). Bars spanning several
// trading days come as the server sends them.
//
// Created, sent, parsed, read and destroyed on the caller's thread (the chart
// window's pool task). An empty compressed payload is a success with no bars.
class MarketMinuteKLineMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::bars(count); }
    void innerParseImpl(const QJsonObject &data);

    // A minute bar: the day-bar keys except that volume and value are spelled
    // "vol" and "val", plus the server's start and end index and flags.
    // Nothing defaults to -1: a missing "startIndex" reads 0.
    static KLineModel readBar(const QJsonValue &bar);

    qint64 datetime = 0;
    qint32 minuteUnit = 0;
    qint32 count = 0;
    // One entry per requested key; parsing fills the entries and adds none.
    QMap<QString, InstrumentKLineData> klinedata;

protected:
    // `className` heads the description; `outer` selects overseas keys
    // (id.exchange) in request and answer.
    MarketMinuteKLineMessageBase(const QString &className, qint32 session,
                                 const QString &instrumentKey, qint64 datetime, qint32 minuteUnit,
                                 qint32 count, bool outer);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
};
