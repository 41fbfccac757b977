#include "message/market/MarketPushInstrumentStatusMessage.h"

#include "message/market/PushValueReader.h"

MarketPushInstrumentStatusMessage::MarketPushInstrumentStatusMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushInstrumentStatusMessage::toString()
{
    return QStringLiteral("MarketPushInstrumentStatusMessage sessionid:%1 instrumentid:%2 clearFlag:0x%3")
        .arg(QString::number(session), instrumentID, QString::number(int(clearFlag), 16));
}

void MarketPushInstrumentStatusMessage::innerParseImpl(const QJsonObject &payload)
{
    instrumentID = readText(payload.value("instrumentID"));
    type = readText(payload.value("type"));
    clearFlag = PushValueReader::flag(payload.value("clearFlag"));
}

bool MarketPushInstrumentStatusMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushInstrumentStatusMessage::toJsonImpl(QJsonObject &)
{
}
