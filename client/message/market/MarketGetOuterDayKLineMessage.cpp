#include "message/market/MarketGetOuterDayKLineMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketKLineReader.h"

MarketGetOuterDayKLineMessage::MarketGetOuterDayKLineMessage(qint32 session,
                                                             const QString &instrumentKey,
                                                             qint64 timestamp, qint32 count)
    : timestamp(timestamp), count(count)
{
    command = 111;
    this->session = session;
    klinedata.insert(instrumentKey, InstrumentKLineData());
}

QString MarketGetOuterDayKLineMessage::toString()
{
    return QStringLiteral("MarketGetOuterDayKLineMessage sessionid:%1 instruments:%2")
        .arg(QString::number(session), MarketKLineReader::keysText(klinedata));
}

void MarketGetOuterDayKLineMessage::innerParseImpl(const QJsonObject &data)
{
    MarketKLineReader::readAnswer(data, klinedata, true);
}

bool MarketGetOuterDayKLineMessage::fromJsonImpl(const QJsonObject &answer)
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

void MarketGetOuterDayKLineMessage::toJsonImpl(QJsonObject &request)
{
    MarketKLineReader::writeRequest(request, klinedata, true, timestamp, count);
}
