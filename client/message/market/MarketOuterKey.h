#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Overseas instrument and product keys: the id, ".", and the exchange id
// (AB2406.EXA). A key holding "." is overseas everywhere in the client.
class MarketOuterKey
{
public:
    // The request form: one {"instrumentID", "exchangeID"} object per key, in
    // the keys' order. Keys without "." are domestic and left out; parts after
    // the second are dropped.
    static QJsonArray requestArray(const QStringList &keys);
    // The key of an overseas answer element: "instrumentID", ".", "exchangeID".
    // A missing part is empty; the point is always there.
    static QString fromAnswer(const QJsonObject &element);
    static QString join(const QString &id, const QString &exchange);
};
