/*
 * Collects snapshot pairs for two groups of instrument ids, each with its own session and
 * requests. A group asks for the current snapshot first and turns to the backup if that fails or
 * has no entries, and both replies pass through the same filter for unfilled entries. A group that
 * yields nothing adds nothing and does not stop the other.
 */
#include "form/market/QuoteSnapshotFetcher.h"

#include "manager/market/MarketManager.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"

#include <easylogging++.h>

namespace {

// The filled entries of a snapshot reply.
void takeFilled(const MarketSnapshotMessageBase &reply, QuoteSnapshotFetcher::Pairs &pairs)
{
    for (const auto &entry : reply.quoteList()) {
        if (!entry.second.instrumentID.isEmpty())
            pairs.append(entry);
    }
}

// The requests are passed as callables, so the backup one is sent only when it is needed.
template <class Primary, class Backup>
void fetchSide(const Primary &primary, const Backup &backup, QuoteSnapshotFetcher::Pairs &pairs)
{
    auto reply = primary();
    if (reply && reply->result == 0 && !reply->quoteList().isEmpty()) {
        takeFilled(*reply, pairs);
        return;
    }
    // A successful but empty reply also goes on to the backup, without this log line; -1 is logged
    // when no reply came at all.
    if (!reply || reply->result != 0)
        LOG(ERROR) << QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:%1").arg(reply ? reply->result : -1);
    auto second = backup();
    if (!second || second->result != 0 || second->quoteList().isEmpty()) {
        LOG(ERROR) << QStringLiteral("获取行情backup快照操作失败");
        return;
    }
    takeFilled(*second, pairs);
}

} // namespace

QuoteSnapshotFetcher::Pairs QuoteSnapshotFetcher::fetchFromMarket(const QStringList &outerIds,
                                                                  const QStringList &innerIds)
{
    Pairs pairs;
    MarketManager *manager = MarketManager::instance();
    if (!outerIds.isEmpty()) {
        // Read once, so the current and the backup request of this group use the same session.
        const int session = manager->getOuterSessionId();
        fetchSide([&] { return HttpCommUtil::fetchOuterQuote(session, outerIds); },
                  [&] { return HttpCommUtil::fetchOuterBackupQuote(session, outerIds); }, pairs);
    }
    if (!innerIds.isEmpty()) {
        const int session = manager->getSessionId();
        fetchSide([&] { return HttpCommUtil::fetchQuote(session, innerIds); },
                  [&] { return HttpCommUtil::fetchBackupQuote(session, innerIds); }, pairs);
    }
    return pairs;
}
