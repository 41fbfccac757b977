/*
 * Sends the chart window's reads to the market-data HTTP calls and copies the replies into plain
 * value records. A read picks the session id and the domestic or overseas call, then hands the raw
 * reply pointer to a copy routine while the object that owns it still exists. The copy routines
 * are generic because domestic and overseas replies are different message types with the same
 * member names. Without a reply the record keeps its defaults, so result stays -1 and the flags
 * stay false.
 */
#include "form/market/QuoteDisplay/QdChartDataSource.h"

#include "manager/market/MarketManager.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetDayKLineMessage.h"
#include "message/market/MarketGetMinuteKLineDateMessage.h"
#include "message/market/MarketGetOuterDayKLineMessage.h"
#include "message/market/MarketGetOuterMinuteKLineDateMessage.h"
#include "message/market/MarketGetOuterSegmentMessage.h"
#include "message/market/MarketGetOuterTimeshareMessage.h"
#include "message/market/MarketGetOuterWeekKLineMessage.h"
#include "message/market/MarketGetSegmentMessage.h"
#include "message/market/MarketGetTimeshareMessage.h"
#include "message/market/MarketGetWeekKLineMessage.h"
#include "quotedisplay/QdExchangeTime.h"

namespace {

// The answer's wall-clock times are the exchange's, whatever zone this
// machine runs in.
QDateTime exchangeTimeOf(const QDateTime &wallClock)
{
    // Takes only the date and clock digits and drops the zone the QDateTime carries. Converting
    // the instant instead would shift a 09:00 session start on a machine in another zone.
    return QuoteDisplay::QdExchangeTime::dateTime(wallClock.date(), wallClock.time());
}

// Works for the minute, day and week replies of both markets, which need only result, message and
// klinedata in common. The bars are copied, so the batch outlives the reply.
template <typename Message>
QdChartDataSource::KLineBatch batchOf(const Message *reply, const QString &id)
{
    QdChartDataSource::KLineBatch batch;
    if (!reply)
        return batch;
    batch.result = reply->result;
    batch.message = reply->message;
    // A lookup that inserts nothing and keeps two cases apart: an id missing from the reply leaves
    // hasEntry false, while an id with an empty bar list sets it.
    const auto found = reply->klinedata.constFind(id);
    if (found != reply->klinedata.constEnd()) {
        batch.hasEntry = true;
        batch.bars = found->kline;
        batch.partial = found->partialkline;
    }
    return batch;
}

template <typename Message>
QdChartDataSource::SnapshotReply snapshotOf(const Message *reply, const QString &id)
{
    QdChartDataSource::SnapshotReply answer;
    if (!reply)
        return answer;
    answer.result = reply->result;
    const auto &quotes = reply->quoteList();
    // The emptiness test must come first, since first() needs an element. The result is copied
    // before this, so a reply can carry the server's result and still be unusable.
    if (!quotes.isEmpty() && quotes.first().first == id &&
        !quotes.first().second.instrumentID.isEmpty()) {
        answer.usable = true;
        answer.quote = quotes.first().second;
    }
    return answer;
}

} // namespace

// Inside the initializer's parentheses the name means the parameter, which hides the member, so
// the move takes from the argument.
QdChartDataSource::QdChartDataSource(std::function<int(bool)> sessionOf)
    : sessionOf(std::move(sessionOf))
{
}

int QdChartDataSource::session(bool outer) const
{
    // An empty std::function tests false, and calling it would throw. The id is asked for at the
    // time of the request and not stored, so a changed id counts from the next request on.
    if (sessionOf)
        return sessionOf(outer);
    MarketManager *manager = MarketManager::instance();
    return outer ? manager->getOuterSessionId() : manager->getSessionId();
}

QdChartDataSource::KLineBatch QdChartDataSource::kLines(const QString &id, bool outer, int period,
                                                        qint64 position, int count) const
{
    const int s = session(outer);
    // The period is passed on only here, because the day and week calls imply it. Whatever is
    // neither up to 120 nor 1440 falls through to week bars, so a new period such as 240 needs a
    // branch of its own.
    if (period <= 120) {
        if (outer)
            return batchOf(HttpCommUtil::getOuterMinuteKLineDateComplement(s, id, position, period, count).get(), id);
        return batchOf(HttpCommUtil::getMinuteKLineDateComplement(s, id, position, period, count).get(), id);
    }
    if (period == 1440) {
        if (outer)
            return batchOf(HttpCommUtil::getOuterDayKLine(s, id, position, count).get(), id);
        return batchOf(HttpCommUtil::getDayKLine(s, id, position, count).get(), id);
    }
    if (outer)
        return batchOf(HttpCommUtil::getOuterWeekKLine(s, id, position, count).get(), id);
    return batchOf(HttpCommUtil::getWeekKLine(s, id, position, count).get(), id);
}

QdChartDataSource::SegmentReply QdChartDataSource::segments(const QString &id, bool outer,
                                                            int tradingDay) const
{
    SegmentReply answer;
    // The generic lambda is instantiated once for each of the two reply types and fills answer by
    // reference, so a null reply leaves the defaults in place.
    const auto read = [&](const auto *reply) {
        if (!reply)
            return;
        answer.result = reply->result;
        answer.message = reply->message;
        // value() gives an empty list for an id the reply lacks. The segments then stay empty
        // while result and message still tell what the server said.
        for (const TradingDaySegment &segment : reply->tradingDaySegments.value(id))
            answer.segments.push_back(QuoteDisplay::QdTimeSegment{
                exchangeTimeOf(segment.startDateTime), exchangeTimeOf(segment.endDateTime),
                segment.tradingDay});
    };
    if (outer)
        read(HttpCommUtil::getOuterTradingDaySegmentMinute(session(true), {id}, tradingDay).get());
    else
        read(HttpCommUtil::getTradingDaySegmentMinute(session(false), {id}, tradingDay).get());
    return answer;
}

QdChartDataSource::SnapshotReply QdChartDataSource::snapshot(const QString &id, bool outer,
                                                             bool backup) const
{
    const int s = session(outer);
    // Each of the four calls asks for a one-element id list, which is why snapshotOf() looks at
    // the first entry only.
    if (backup) {
        if (outer)
            return snapshotOf(HttpCommUtil::fetchOuterBackupQuote(s, {id}).get(), id);
        return snapshotOf(HttpCommUtil::fetchBackupQuote(s, {id}).get(), id);
    }
    if (outer)
        return snapshotOf(HttpCommUtil::fetchOuterQuote(s, {id}).get(), id);
    return snapshotOf(HttpCommUtil::fetchQuote(s, {id}).get(), id);
}

QdChartDataSource::TimeshareReply QdChartDataSource::timeshare(const QString &id, bool outer) const
{
    TimeshareReply answer;
    const auto read = [&](const auto *reply) {
        if (!reply)
            return;
        answer.result = reply->result;
        // An id that is absent leaves hasEntry false, and an id with no items sets it, so the
        // caller can tell them apart.
        const auto found = reply->timeshare.constFind(id);
        if (found != reply->timeshare.constEnd()) {
            answer.hasEntry = true;
            answer.items = *found;
        }
    };
    if (outer)
        read(HttpCommUtil::getOuterTimeshare(session(true), id).get());
    else
        read(HttpCommUtil::getTimeshare(session(false), id).get());
    return answer;
}
