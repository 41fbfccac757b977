#include "message/market/MarketGetOuterWeekKLineMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketKLineReader.h"

MarketGetOuterWeekKLineMessage::MarketGetOuterWeekKLineMessage(qint32 session,
                                                               const QString &instrumentKey,
                                                               qint64 timestamp, qint32 count)
    : timestamp(timestamp), count(count)
{
    command = 112;
    this->session = session;
    klinedata.insert(instrumentKey, InstrumentKLineData());
}

QString MarketGetOuterWeekKLineMessage::toString()
{
    return QStringLiteral("MarketGetOuterWeekKLineMessage sessionid:%1 instruments:%2")
        .arg(QString::number(session), MarketKLineReader::keysText(klinedata));
}

void MarketGetOuterWeekKLineMessage::innerParseImpl(const QJsonObject &data)
{
    MarketKLineReader::readAnswer(data, klinedata, true);
}

bool MarketGetOuterWeekKLineMessage::fromJsonImpl(const QJsonObject &answer)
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

void MarketGetOuterWeekKLineMessage::toJsonImpl(QJsonObject &request)
{
    MarketKLineReader::writeRequest(request, klinedata, true, timestamp, count);
}
