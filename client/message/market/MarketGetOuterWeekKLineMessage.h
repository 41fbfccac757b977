#pragma once

#include "message/market/MarketMessageBase.h"
#include "model/InstrumentKLineData.h"

#include <QMap>

// Week bars of one overseas instrument, keyed id.exchange (AB2412.XYZ).
// The answer holds up to `count` bars before `timestamp` (the most recent ones
// when it is 0 or less).
//
// Created, sent, parsed, read and destroyed on the caller's thread (the chart
// window's pool task). An empty compressed payload is a success with no bars.
class MarketGetOuterWeekKLineMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterWeekKLineMessage(qint32 session, const QString &instrumentKey, qint64 timestamp,
                                   qint32 count);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    qint64 timestamp = 0;
    qint32 count = 0;
    // One entry per requested key; parsing fills the entries and adds none.
    QMap<QString, InstrumentKLineData> klinedata;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
