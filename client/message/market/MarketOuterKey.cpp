/*
 * Splits overseas keys for a request and joins the two parts again from an answer, so that both
 * sides name an instrument by the same text.
 */
#include "message/market/MarketOuterKey.h"

#include "message/market/MarketMessageBase.h"

QJsonArray MarketOuterKey::requestArray(const QStringList &keys)
{
    QJsonArray array;
    for (const QString &key : keys) {
        if (!key.contains(QLatin1Char('.')))
            continue;
        // AB2406.EXA gives "AB2406" and "EXA". The test above guarantees at least two parts, so
        // at(1) is in range.
        const QStringList parts = key.split(QLatin1Char('.'));
        QJsonObject element;
        element.insert(QStringLiteral("instrumentID"), parts.at(0));
        element.insert(QStringLiteral("exchangeID"), parts.at(1));
        array.append(element);
    }
    return array;
}

QString MarketOuterKey::fromAnswer(const QJsonObject &element)
{
    return join(MarketMessageBase::readText(element.value(QLatin1String("instrumentID"))),
                MarketMessageBase::readText(element.value(QLatin1String("exchangeID"))));
}

QString MarketOuterKey::join(const QString &id, const QString &exchange)
{
    return id + QLatin1Char('.') + exchange;
}
