#include "message/market/MarketGetOptionProductMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetOptionProductMessage::MarketGetOptionProductMessage(qint32 session)
{
    command = 130;
    this->session = session;
}

QString MarketGetOptionProductMessage::toString()
{
    return QStringLiteral("MarketGetOptionProductMessage sessionid:%1 productCount:%2")
        .arg(QString::number(session), QString::number(optionProductList.size()));
}

void MarketGetOptionProductMessage::innerParseImpl(const QJsonObject &data)
{
    optionProductList.append(
        MarketListReader::readProducts(data, QStringLiteral("optionProductList"), false));
}

bool MarketGetOptionProductMessage::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parseLists(*this, answer, MarketAnswerReader::EmptyFails,
                                          {QStringLiteral("optionProductList")},
                                          [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketGetOptionProductMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
