#include "message/market/MarketRegistMessage.h"

#include <QJsonArray>

MarketRegistMessage::MarketRegistMessage(qint32 session, qint32 pushType, bool needSnapshot,
                                         const QStringList &instrumentList)
    : pushType1(pushType), needSnapshot1(needSnapshot), instrumentList1(instrumentList)
{
    command = 101;
    this->session = session;
}

MarketRegistMessage::MarketRegistMessage(qint32 session, qint32 pushType1, bool needSnapshot1,
                                         const QStringList &instrumentList1, qint32 pushType2,
                                         bool needSnapshot2, const QStringList &instrumentList2)
    : pushType1(pushType1)
    , needSnapshot1(needSnapshot1)
    , instrumentList1(instrumentList1)
    , hasList2(true)
    , pushType2(pushType2)
    , needSnapshot2(needSnapshot2)
    , instrumentList2(instrumentList2)
{
    command = 101;
    this->session = session;
}

QString MarketRegistMessage::toString()
{
    QString text
        = QStringLiteral("MarketRegistMessage sessionid:%1 regtype1:%2 snapshot1:%3 icodesize1:%4")
              .arg(QString::number(session), QString::number(pushType1),
                   QString::number(needSnapshot1 ? 1 : 0), QString::number(instrumentList1.size()));
    if (hasList2)
        text += QStringLiteral("    regtype2:%2 snapshot2:%3 icodesize2:%4")
                    .arg(QString::number(pushType2), QString::number(needSnapshot2 ? 1 : 0),
                         QString::number(instrumentList2.size()));
    return text;
}

bool MarketRegistMessage::fromJsonImpl(const QJsonObject &answer)
{
    Q_UNUSED(answer)
    return true;
}

void MarketRegistMessage::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentList1"), QJsonArray::fromStringList(instrumentList1));
    request.insert(QStringLiteral("pushType1"), int(pushType1));
    request.insert(QStringLiteral("needSnapshot1"), needSnapshot1);
    if (!hasList2)
        return;
    request.insert(QStringLiteral("instrumentList2"), QJsonArray::fromStringList(instrumentList2));
    request.insert(QStringLiteral("pushType2"), int(pushType2));
    request.insert(QStringLiteral("needSnapshot2"), needSnapshot2);
}
