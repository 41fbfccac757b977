/*
 * Asks for minute bars of one instrument under command 130 and reads them back into klinedata. The
 * constructor enters the instrument's key there, toJsonImpl builds the request from those keys,
 * and the answer's bars are stored under them, each converted by readBar. m_outer must govern both
 * directions, or the answer's keys would not match those requested.
 */
#include "message/market/MarketMinuteKLineMessageBase.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketKLineReader.h"
#include "message/market/MarketOuterKey.h"

#include <QJsonArray>
#include <QVariant>

MarketMinuteKLineMessageBase::MarketMinuteKLineMessageBase(const QString &className, qint32 session,
                                                           const QString &instrumentKey,
                                                           qint64 datetime, qint32 minuteUnit,
                                                           qint32 count, bool outer)
    : datetime(datetime)
    , minuteUnit(minuteUnit)
    , count(count)
    , m_className(className)
    , m_outer(outer)
{
    command = 130;
    this->session = session;
    // The empty entry has to exist before sending: without it the request would name no instrument
    // and the answer would have nowhere to go.
    klinedata.insert(instrumentKey, InstrumentKLineData());
}

QString MarketMinuteKLineMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 instruments:%3")
        .arg(m_className, QString::number(session), MarketKLineReader::keysText(klinedata));
}

void MarketMinuteKLineMessageBase::innerParseImpl(const QJsonObject &data)
{
    MarketKLineReader::readAnswer(data, klinedata, m_outer, &MarketMinuteKLineMessageBase::readBar);
}

KLineModel MarketMinuteKLineMessageBase::readBar(const QJsonValue &bar)
{
    const QJsonObject object = bar.toObject();
    const auto variant
        = [&object](const char *key) { return object.value(QLatin1String(key)).toVariant(); };
    // The keys both bar forms share are read the day-bar way.
    KLineModel model = MarketKLineReader::readBar(bar);
    // These go through QVariant, which is looser than readInt: the text "12" reads as 12 here,
    // where readInt gives 0.
    model.startIndex = variant("startIndex").toInt();
    model.endIndex = variant("endIndex").toInt();
    // Set after the day-bar reading, so that these replace whatever it left in volume and value.
    model.volume = variant("vol").toInt();
    model.value = variant("val").toDouble();
    model.startFlag = variant("startFlag").toBool();
    // Goes through a number, so 1 and a JSON true both set the flag, while 0 or a missing key
    // leaves it false.
    model.endFlag = variant("endFlag").toInt() != 0;
    return model;
}

bool MarketMinuteKLineMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parse(*this, answer, MarketAnswerReader::EmptySucceeds,
                                     [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketMinuteKLineMessageBase::toJsonImpl(QJsonObject &request)
{
    const QStringList keys = klinedata.keys();
    // Domestic keys go out as plain strings, overseas ones as objects with id and exchange apart.
    request.insert(QStringLiteral("instrumentList"),
                   m_outer ? MarketOuterKey::requestArray(keys) : QJsonArray::fromStringList(keys));
    // Without a time the key is left out rather than sent as 0. A value such as 202401020930 does
    // not fit 32 bits, hence the qint64.
    if (datetime > 0)
        request.insert(QStringLiteral("datetime"), datetime);
    request.insert(QStringLiteral("minuteUnit"), int(minuteUnit));
    request.insert(QStringLiteral("count"), int(count));
}
