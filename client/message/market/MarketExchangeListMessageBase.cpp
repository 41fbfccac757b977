#include "message/market/MarketExchangeListMessageBase.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketExchangeListMessageBase::MarketExchangeListMessageBase(const QString &className, bool outer,
                                                             qint32 session)
    : m_className(className)
    , m_outer(outer)
{
    command = 128;
    this->session = session;
}

QString MarketExchangeListMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 exchangeCount:%3")
        .arg(m_className, QString::number(session), QString::number(exchangeList.size()));
}

void MarketExchangeListMessageBase::innerParseImpl(const QJsonObject &data)
{
    exchangeList.append(MarketListReader::readExchanges(data, m_outer));
}

bool MarketExchangeListMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parseLists(*this, answer, MarketAnswerReader::EmptySucceeds,
                                          {QStringLiteral("exchangeList")},
                                          [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketExchangeListMessageBase::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
