#include "message/market/MarketPushDealDetailMessage.h"

#include "message/market/PushValueReader.h"

MarketPushDealDetailMessage::MarketPushDealDetailMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushDealDetailMessage::toString()
{
    return QStringLiteral("MarketPushDealDetailMessage sessionid:%1 instrumentid:%2")
        .arg(QString::number(session), instrumentID);
}

void MarketPushDealDetailMessage::innerParseImpl(const QJsonObject &payload)
{
    instrumentID = readText(payload.value("instrumentID"));
    type = readText(payload.value("type"));
    const QJsonObject deal = payload.value("dealDetail").toObject();
    dealDetail.instrumentID = PushValueReader::lenientText(deal.value("instrumentID"));
    dealDetail.natureDate = qint32(PushValueReader::lenientInt(deal.value("natureDate")));
    dealDetail.tradingTime = qint32(PushValueReader::lenientInt(deal.value("tradingTime")));
    dealDetail.tradingTimeText = InstrumentDealDetailModel::tradingTimeTextOf(dealDetail.tradingTime);
    dealDetail.oi = qint32(PushValueReader::lenientInt(deal.value("oi")));
    dealDetail.property = qint32(PushValueReader::lenientInt(deal.value("property")));
    dealDetail.propertyText = InstrumentDealDetailModel::propertyTextOf(dealDetail.property);
    dealDetail.tradingPrice = PushValueReader::lenientNumber(deal.value("tradingPrice"));
    dealDetail.volume = qint32(PushValueReader::lenientInt(deal.value("volume")));
}

bool MarketPushDealDetailMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushDealDetailMessage::toJsonImpl(QJsonObject &)
{
}
