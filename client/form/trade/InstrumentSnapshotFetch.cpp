/*
 * Gets one instrument's quote with at most two requests, one after the other. Both replies pass
 * the same check in usableQuote, and the first usable one ends the fetch. Failures are logged and
 * reach the caller only as an empty result.
 */
#include "form/trade/InstrumentSnapshotFetch.h"

#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"

#include <easylogging++.h>

namespace {

// Usable when the request succeeded and its first entry is this
// instrument's filled quote.
std::optional<InstrumentQuoteModel> usableQuote(const MarketSnapshotMessageBase *reply, const QString &instrumentId)
{
    // The null test must come first, as the others read the reply.
    if (!reply || reply->result != 0 || reply->quoteList().isEmpty())
        return std::nullopt;
    const auto &first = reply->quoteList().first();
    // A matching key is not enough: an entry whose quote has no id of its own is refused too.
    if (first.first != instrumentId || first.second.instrumentID.isEmpty())
        return std::nullopt;
    return first.second;
}

} // namespace

std::optional<InstrumentQuoteModel> InstrumentSnapshotFetch::fetch(const QString &instrumentId, int innerSession,
                                                                   int outerSession)
{
    // Picks the session as well as the request, for both attempts.
    const bool outer = instrumentId.contains(QLatin1Char('.'));
    const QStringList ids{instrumentId};
    std::unique_ptr<MarketSnapshotMessageBase> reply;
    if (outer)
        reply = HttpCommUtil::fetchOuterQuote(outerSession, ids);
    else
        reply = HttpCommUtil::fetchQuote(innerSession, ids);
    if (auto quote = usableQuote(reply.get(), instrumentId))
        return quote;
    // A reply that succeeded but lacks the quote goes on to the backup without this log; a null
    // reply is logged as -1.
    if (!reply || reply->result != 0)
        LOG(ERROR) << QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:%1").arg(reply ? reply->result : -1);
    std::unique_ptr<MarketSnapshotMessageBase> backup;
    if (outer)
        backup = HttpCommUtil::fetchOuterBackupQuote(outerSession, ids);
    else
        backup = HttpCommUtil::fetchBackupQuote(innerSession, ids);
    if (auto quote = usableQuote(backup.get(), instrumentId))
        return quote;
    LOG(ERROR) << QStringLiteral("获取行情backup快照操作失败");
    return std::nullopt;
}
