#include "message/market/MarketGetWeekKLineMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketKLineReader.h"

MarketGetWeekKLineMessage::MarketGetWeekKLineMessage(qint32 session, const QString &instrumentKey,
                                                     qint64 timestamp, qint32 count)
    : timestamp(timestamp), count(count)
{
    command = 112;
    this->session = session;
    klinedata.insert(instrumentKey, InstrumentKLineData());
}

QString MarketGetWeekKLineMessage::toString()
{
    return QStringLiteral("MarketGetWeekKLineMessage sessionid:%1 instruments:%2")
        .arg(QString::number(session), MarketKLineReader::keysText(klinedata));
}

void MarketGetWeekKLineMessage::innerParseImpl(const QJsonObject &data)
{
    MarketKLineReader::readAnswer(data, klinedata, false);
}

bool MarketGetWeekKLineMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    switch (MarketAnswerReader::decode(*this, answer, data)) {
    case MarketAnswerReader::ObjectPayload:
        innerParseImpl(data);
        return true;
    case MarketAnswerReader::EmptyPayload:
        return true;
    case MarketAnswerReader::NoPayload:
        break;
    }
    return false;
}

void MarketGetWeekKLineMessage::toJsonImpl(QJsonObject &request)
{
    MarketKLineReader::writeRequest(request, klinedata, false, timestamp, count);
}
