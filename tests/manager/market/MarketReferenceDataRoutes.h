#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class LocalHttpServer;

// Canned answers of the market-data servers' reference-data endpoints on a
// LocalHttpServer: the domestic ones under the "/vktquote2/" prefix, the
// overseas ones at the root. Payloads go uncompressed ("c" 0).
class MarketReferenceDataRoutes
{
public:
    static QString innerPrefix() { return QStringLiteral("/vktquote2/"); }

    // A successful answer carrying `data`.
    static QByteArray answer(const QJsonObject &data);
    // A refused request: result 1 and the server's message.
    static QByteArray refusal(const QString &message);

    // Futures records of one exchange; overseas ids are sent bare, the
    // client joins the exchange ("GC2512" of "CME" becomes "GC2512.CME").
    static QJsonArray instruments(const QStringList &ids, const QString &exchange);

    // The domestic login-token endpoint handing out `token` (gzip, base64).
    static void serveInnerToken(LocalHttpServer &http, const QByteArray &token);
    // Every list a load asks for, and quote registrations. The same
    // instrument list answers every instrument type.
    static void serveInner(LocalHttpServer &http, const QStringList &instrumentIds);
    static void serveOuter(LocalHttpServer &http, const QStringList &instrumentIds);
    // path: under the prefix for the domestic server, e.g. "/vktquote2/product/list".
    static void refuse(LocalHttpServer &http, const QString &path, const QString &message);
    // A successful answer whose compressed "data" (of `data`) is cut short.
    static void serveCutShort(LocalHttpServer &http, const QString &path, const QJsonObject &data);
};
