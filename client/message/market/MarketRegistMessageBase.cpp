/*
 * Builds the registration request, command 101, from one or two instrument lists, each with its
 * own push type and snapshot flag. The constructors store the values, and hasList2 then decides
 * whether the second group appears in the request and in the description. The key form is chosen
 * in one place, requestArray, which both lists pass through.
 */
#include "message/market/MarketRegistMessageBase.h"

#include "message/market/MarketOuterKey.h"

#include <QJsonArray>

MarketRegistMessageBase::MarketRegistMessageBase(const QString &className, bool outer,
                                                 qint32 session, qint32 pushType, bool needSnapshot,
                                                 const QStringList &instrumentList)
    : pushType1(pushType)
    , needSnapshot1(needSnapshot)
    , instrumentList1(instrumentList)
    , m_className(className)
    , m_outer(outer)
{
    command = 101;
    // The parameter hides the member of the same name, hence `this->`.
    this->session = session;
}

MarketRegistMessageBase::MarketRegistMessageBase(const QString &className, bool outer,
                                                 qint32 session, qint32 pushType1,
                                                 bool needSnapshot1,
                                                 const QStringList &instrumentList1,
                                                 qint32 pushType2, bool needSnapshot2,
                                                 const QStringList &instrumentList2)
    : MarketRegistMessageBase(className, outer, session, pushType1, needSnapshot1,
                              instrumentList1)
{
    // toJsonImpl and toString go by this flag and not by the size of the list, so an empty second
    // list still counts as present.
    hasList2 = true;
    this->pushType2 = pushType2;
    this->needSnapshot2 = needSnapshot2;
    this->instrumentList2 = instrumentList2;
}

QString MarketRegistMessageBase::toString()
{
    QString text
        = QStringLiteral("%1 sessionid:%2 regtype1:%3 snapshot1:%4 icodesize1:%5")
              .arg(m_className, QString::number(session), QString::number(pushType1),
                   QString::number(needSnapshot1 ? 1 : 0), QString::number(instrumentList1.size()));
    // The placeholders start at %2, but arg() hands out its arguments by rank: %2 takes the push
    // type, %3 the snapshot flag and %4 the list size.
    if (hasList2)
        text += QStringLiteral("    regtype2:%2 snapshot2:%3 icodesize2:%4")
                    .arg(QString::number(pushType2), QString::number(needSnapshot2 ? 1 : 0),
                         QString::number(instrumentList2.size()));
    return text;
}

bool MarketRegistMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    // Returning true says that there was nothing to fail on while parsing; it does not mean that
    // the registration was accepted, which `result` tells.
    Q_UNUSED(answer)
    return true;
}

void MarketRegistMessageBase::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentList1"), requestArray(instrumentList1));
    request.insert(QStringLiteral("pushType1"), int(pushType1));
    request.insert(QStringLiteral("needSnapshot1"), needSnapshot1);
    // With a single list the keys of the second group are left out altogether, not sent with
    // default values.
    if (!hasList2)
        return;
    request.insert(QStringLiteral("instrumentList2"), requestArray(instrumentList2));
    request.insert(QStringLiteral("pushType2"), int(pushType2));
    request.insert(QStringLiteral("needSnapshot2"), needSnapshot2);
}

QJsonArray MarketRegistMessageBase::requestArray(const QStringList &instrumentList) const
{
    // The overseas form leaves out keys without a ".", so the array can be shorter than the size
    // that toString reports.
    return m_outer ? MarketOuterKey::requestArray(instrumentList)
                   : QJsonArray::fromStringList(instrumentList);
}
