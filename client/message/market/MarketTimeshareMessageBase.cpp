#include "message/market/MarketTimeshareMessageBase.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketOuterKey.h"

#include <QJsonArray>
#include <QVariant>

MarketTimeshareMessageBase::MarketTimeshareMessageBase(const QString &className, qint32 session,
                                                       const QString &instrumentKey, bool outer)
    : m_className(className)
    , m_outer(outer)
{
    command = 132;
    this->session = session;
    timeshare.insert(instrumentKey, QList<TimeshareItem>());
}

QString MarketTimeshareMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 instruments:%3")
        .arg(m_className, QString::number(session), timeshare.keys().join(QLatin1Char(',')));
}

void MarketTimeshareMessageBase::innerParseImpl(const QJsonObject &data)
{
    tradingDay = data.value(QLatin1String("tradingDay")).toVariant().toInt();
    const QJsonArray entries = data.value(QLatin1String("timeshare")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = m_outer ? MarketOuterKey::fromAnswer(entry)
                                    : entry.value(QLatin1String("instrumentID")).toString();
        const auto found = timeshare.find(key);
        if (found == timeshare.end())
            continue;
        const QJsonArray points = entry.value(QLatin1String("timeshare")).toArray();
        for (const QJsonValue &point : points)
            found->append(readPoint(point));
    }
}

TimeshareItem MarketTimeshareMessageBase::readPoint(const QJsonValue &point)
{
    const QJsonObject object = point.toObject();
    const auto variant
        = [&object](const char *key) { return object.value(QLatin1String(key)).toVariant(); };
    TimeshareItem item;
    item.date = variant("date").toInt();
    item.time = variant("time").toInt();
    item.volume = variant("volume").toInt();
    item.oi = variant("oi").toInt();
    item.lastPrice = variant("lastPrice").toFloat();
    item.settlementPrice = variant("settlementPrice").toFloat();
    item.partial = variant("partial").toInt();
    return item;
}

bool MarketTimeshareMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parse(*this, answer, MarketAnswerReader::EmptySucceeds,
                                     [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketTimeshareMessageBase::toJsonImpl(QJsonObject &request)
{
    const QStringList keys = timeshare.keys();
    request.insert(QStringLiteral("instrumentList"),
                   m_outer ? MarketOuterKey::requestArray(keys) : QJsonArray::fromStringList(keys));
}
