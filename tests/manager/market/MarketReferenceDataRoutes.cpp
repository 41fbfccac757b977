/*
 * Builds the JSON bodies of the reference-data endpoints and registers them as canned responses on
 * a LocalHttpServer. serveInner and serveOuter derive their instrument, product and
 * main-instrument lists from one list of ids, so the records agree with each other. The remaining
 * methods register a single path, for a refusal, a damaged payload or a login token. The domestic
 * and overseas paths differ by their prefix, so one server can hold both sets.
 */
#include "MarketReferenceDataRoutes.h"

#include "message/market/HttpCommUtil.h"
#include "support/LocalHttpServer.h"

#include <QJsonDocument>

namespace {

// Only the body is set; the other parts of the response keep the defaults of CannedResponse.
void serve(LocalHttpServer &http, const QString &path, const QByteArray &body)
{
    LocalHttpServer::CannedResponse response;
    response.body = body;
    http.route(path, response);
}

// Takes the leading letters and stops at the first other character: "rb2510" gives "rb". Case is
// kept, and an id that starts with a digit gives an empty product.
QString productOf(const QString &instrumentID)
{
    QString product;
    for (const QChar c : instrumentID) {
        if (!c.isLetter())
            break;
        product.append(c);
    }
    return product;
}

// One record for each product, in the order of first appearance: "rb2510", "rb2601", "cu2510" give
// "rb" and "cu". The product id also serves as its name.
QJsonArray products(const QStringList &ids, const QString &exchange)
{
    QJsonArray list;
    QStringList seen;
    for (const QString &id : ids) {
        const QString product = productOf(id);
        if (seen.contains(product))
            continue;
        seen << product;
        list.append(QJsonObject{{"productID", product}, {"exchange", exchange}, {"productName", product}});
    }
    return list;
}

} // namespace

QByteArray MarketReferenceDataRoutes::answer(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"result", 0}, {"message", ""}, {"c", 0}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

QByteArray MarketReferenceDataRoutes::refusal(const QString &message)
{
    // No "data" member is sent, so the client has only the result and the message to go by.
    return QJsonDocument(QJsonObject{{"result", 1}, {"message", message}}).toJson(QJsonDocument::Compact);
}

QJsonArray MarketReferenceDataRoutes::instruments(const QStringList &ids, const QString &exchange)
{
    QJsonArray list;
    for (const QString &id : ids) {
        // Apart from the id and the product derived from it, the records are identical, so tests
        // can rely on a multiple of 10 and a tick of 1.0.
        list.append(QJsonObject{{"instrumentID", id},
                                {"productID", productOf(id)},
                                {"exchange", exchange},
                                {"productClass", "1"},
                                {"volumeMultiple", 10},
                                {"priceTick", 1.0},
                                {"maxLimitOrderVolume", 500}});
    }
    return list;
}

void MarketReferenceDataRoutes::serveInner(LocalHttpServer &http, const QStringList &instrumentIds)
{
    const QString exchange = QStringLiteral("SHFE");
    const QJsonArray listed = instruments(instrumentIds, exchange);
    // The first id alone becomes main and night instrument. With an empty list mid(0, 1) is empty
    // too, so the lists are served empty.
    const QJsonArray first = instruments(instrumentIds.mid(0, 1), exchange);
    const QString p = innerPrefix();
    serve(http, p + "instrument/list", answer({{"instrumentList", listed}}));
    // An empty list is still a successful answer, so a client that asks for it isn't stopped by an
    // unknown path.
    serve(http, p + "continuousmaininstrument/list", answer({{"continuousMainInstrument", QJsonArray()}}));
    serve(http, p + "product/list", answer({{"productList", products(instrumentIds, exchange)}}));
    serve(http, p + "optionproduct/list", answer({{"optionProductList", QJsonArray()}}));
    serve(http, p + "exchange/list",
          answer({{"exchangeList", QJsonArray{QJsonObject{{"code", exchange}, {"name", "上期所"}}}}}));
    serve(http, p + "maininstrument/list", answer({{"mainInstrument", first}, {"submainInstrument", QJsonArray()}}));
    serve(http, p + "nightinstrument/list", answer({{"nightInstrument", first}}));
    // The same empty list is sent whatever instruments were registered.
    serve(http, p + "quote/regist", answer({{"instrumentList", QJsonArray()}}));
}

// Fewer lists than the domestic side: no continuous main, option-product or night-instrument path
// is registered here.
void MarketReferenceDataRoutes::serveOuter(LocalHttpServer &http, const QStringList &instrumentIds)
{
    const QString exchange = QStringLiteral("CME");
    const QJsonArray listed = instruments(instrumentIds, exchange);
    serve(http, "/instrument/list", answer({{"instrumentList", listed}}));
    serve(http, "/product/list", answer({{"productList", products(instrumentIds, exchange)}}));
    serve(http, "/exchange/list",
          answer({{"exchangeList", QJsonArray{QJsonObject{{"code", exchange}, {"name", "CME"}}}}}));
    serve(http, "/maininstrument/list",
          answer({{"mainInstrument", instruments(instrumentIds.mid(0, 1), exchange)}, {"submainInstrument", QJsonArray()}}));
    serve(http, "/quote/regist", answer({{"instrumentList", QJsonArray()}}));
}

void MarketReferenceDataRoutes::refuse(LocalHttpServer &http, const QString &path, const QString &message)
{
    serve(http, path, refusal(message));
}

void MarketReferenceDataRoutes::serveCutShort(LocalHttpServer &http, const QString &path, const QJsonObject &data)
{
    const QByteArray packed = HttpCommUtil::gzipCompress(QJsonDocument(data).toJson(QJsonDocument::Compact));
    // The cut is made before the base64 step, so the text decodes cleanly and the damage shows
    // only on inflating: of a 200-byte stream the first 100 bytes are sent. Result 0 and "c" 1
    // make the client get that far.
    const QJsonObject body{{"result", 0}, {"message", ""}, {"c", 1},
                           {"data", QString::fromLatin1(packed.left(packed.size() / 2).toBase64())}};
    serve(http, path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void MarketReferenceDataRoutes::serveInnerToken(LocalHttpServer &http, const QByteArray &token)
{
    // The token sits beside "result" and not inside "data", so answer() can't build this body.
    const QJsonObject body{{"result", 0}, {"token", QString::fromLatin1(HttpCommUtil::gzipCompress(token).toBase64())}};
    serve(http, innerPrefix() + "login/token", QJsonDocument(body).toJson(QJsonDocument::Compact));
}
