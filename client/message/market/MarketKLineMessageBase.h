#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "model/InstrumentKLineData.h"

#include <QMap>

// The day and week bar requests of both markets for one instrument; the
// messages differ only in command and key form.
// The answer holds up to `count` bars before `timestamp` (the most recent ones
// when it is 0 or less).
//
// Created, sent, parsed, read and destroyed on the caller's thread (the chart
// window's pool task). An empty compressed payload is a success with no bars.
class MarketKLineMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::bars(count); }
    void innerParseImpl(const QJsonObject &data);

    qint64 timestamp = 0;
    qint32 count = 0;
    // One entry per requested key; parsing fills the entries and adds none.
    QMap<QString, InstrumentKLineData> klinedata;

protected:
    // `className` heads the description; `outer` selects overseas keys
    // (id.exchange) in request and answer.
    MarketKLineMessageBase(const QString &className, qint16 command, qint32 session,
                           const QString &instrumentKey, qint64 timestamp, qint32 count,
                           bool outer);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
};
