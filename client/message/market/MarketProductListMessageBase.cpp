#include "message/market/MarketProductListMessageBase.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketProductListMessageBase::MarketProductListMessageBase(const QString &className, bool outer,
                                                           qint32 session)
    : m_className(className)
    , m_outer(outer)
{
    command = 129;
    this->session = session;
}

QString MarketProductListMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 productCount:%3")
        .arg(m_className, QString::number(session), QString::number(productList.size()));
}

void MarketProductListMessageBase::innerParseImpl(const QJsonObject &data)
{
    productList.append(
        MarketListReader::readProducts(data, QStringLiteral("productList"), m_outer));
}

bool MarketProductListMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parseLists(*this, answer, MarketAnswerReader::EmptyFails,
                                          {QStringLiteral("productList")},
                                          [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketProductListMessageBase::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
