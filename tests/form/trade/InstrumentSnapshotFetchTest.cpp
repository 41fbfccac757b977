/*
 * Checks how one instrument's snapshot is fetched over HTTP, with a backup endpoint when the first
 * answer is of no use. The helpers build the replies that matter: filled, unfilled and refused.
 * For each case a fresh local server holds two canned replies, the fetch runs once, and both the
 * sequence of requested paths and the resulting quote are compared.
 */
#include "form/trade/InstrumentSnapshotFetch.h"

#include "support/LocalHttpServer.h"
#include "support/MarketServerRedirect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kInnerPrefix = QStringLiteral("/inner/");

// The envelope is the same for both endpoints; the key that names the array differs, so each case
// pairs the key with its path.
QByteArray answer(const char *arrayKey, const QJsonObject &element)
{
    const QJsonObject data{{arrayKey, QJsonArray{element}}};
    return QJsonDocument(QJsonObject{{"result", 0}, {"message", ""}, {"c", 0}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject element(const QString &id, float lastPrice, bool filled = true)
{
    QJsonObject result;
    // An id such as "GC2512.CME" is split at the first dot into "GC2512" and "CME"; an id without
    // a dot gets no exchangeID.
    const int dot = id.indexOf('.');
    result["instrumentID"] = dot < 0 ? id : id.left(dot);
    if (dot >= 0)
        result["exchangeID"] = id.mid(dot + 1);
    // An unfilled element lacks these fields while its envelope still reports result 0, so
    // checking the result alone would miss it.
    if (filled) {
        result["valid"] = 1;
        result["clearFlag"] = 0;
        result["snapshotData"] = QJsonObject{{"lastPrice", double(lastPrice)}};
    }
    return result;
}

QByteArray refusal()
{
    return QJsonDocument(QJsonObject{{"result", 1}, {"message", "busy"}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The market servers' snapshot endpoints on a local server per case: the
// domestic ones under a prefix, the overseas ones at the root.
TEST(InstrumentSnapshotFetchTest, CurrentBackupAndOverseas)
{
    struct Case
    {
        QString id;
        QByteArray current;
        QByteArray backup;
        QStringList paths;
        // 0 stands for no quote at all, expected when both replies are refused.
        float lastPrice;
    };
    // The backup of the first case holds price 1, so taking it by mistake would show in the price
    // as well as in the paths.
    const Case cases[] = {
        {"rb2410", answer("instrumentSnapshot", element("rb2410", 3500)), answer("backupSnapshot", element("rb2410", 1)),
         {"/inner/instrument/snapshot"}, 3500},
        // A refused snapshot leads to one backup snapshot.
        {"rb2410", refusal(), answer("backupSnapshot", element("rb2410", 3400)),
         {"/inner/instrument/snapshot", "/inner/instrument/backupsnapshot"}, 3400},
        // So does one that leaves the instrument unfilled.
        {"rb2410", answer("instrumentSnapshot", element("rb2410", 0, false)),
         answer("backupSnapshot", element("rb2410", 3300)),
         {"/inner/instrument/snapshot", "/inner/instrument/backupsnapshot"}, 3300},
        {"rb2410", refusal(), refusal(), {"/inner/instrument/snapshot", "/inner/instrument/backupsnapshot"}, 0},
        // Overseas ids go to the overseas server.
        {"GC2512.CME", answer("instrumentSnapshot", element("GC2512.CME", 2400)), QByteArray(),
         {"/instrument/snapshot"}, 2400},
        {"GC2512.CME", refusal(), answer("backupSnapshot", element("GC2512.CME", 2390)),
         {"/instrument/snapshot", "/instrument/backupsnapshot"}, 2390},
    };
    for (const Case &c : cases) {
        LocalHttpServer server;
        ASSERT_TRUE(server.start());
        // The redirect takes the port of a started server and, being declared after the server, is
        // destroyed before it.
        const MarketServerRedirect redirect(server.port(), kInnerPrefix);
        const bool outer = c.id.contains('.');
        const QString prefix = outer ? "/" : kInnerPrefix;
        LocalHttpServer::CannedResponse current;
        current.body = c.current;
        server.route(prefix + "instrument/snapshot", current);
        LocalHttpServer::CannedResponse backup;
        backup.body = c.backup;
        server.route(prefix + "instrument/backupsnapshot", backup);

        const auto quote = InstrumentSnapshotFetch::fetch(c.id, 7, 8);
        QStringList seen;
        for (const auto &request : server.requests())
            seen << QString::fromUtf8(request.target);
        EXPECT_EQ(seen, c.paths) << c.id.toStdString();
        ASSERT_EQ(quote.has_value(), c.lastPrice != 0) << c.id.toStdString();
        if (quote) {
            // The quote comes back under the full id that was asked for, though the reply carried
            // its two parts separately.
            EXPECT_EQ(quote->instrumentID, c.id);
            EXPECT_EQ(quote->lastPrice, c.lastPrice);
        }
    }
}
