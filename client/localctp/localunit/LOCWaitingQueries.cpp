/*
 * Keeps a deque of waiting queries and a copy of the one in flight. Marks and user requests join
 * at the back; takeDue takes one entry out, and its taker then reports sent or refused. After
 * sent, the flight ends through answered, notTaken or expire, which change nothing here unless the
 * schedule confirms that its query ended. Failed queries of the unit's own return to the front
 * through waitAgain, while a user's request is not asked again as such.
 */
#include "localctp/localunit/LOCWaitingQueries.h"

#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandType.h"

#include <algorithm>

LOCWaitingQueries::LOCWaitingQueries(LOCQuerySchedule &schedule)
    : schedule(schedule)
{
}

LOCWaitingQueries::~LOCWaitingQueries()
{
    // Deletes only requests still queued, as one taken by takeDue belongs to its taker. clear()
    // also calls the schedule, which must therefore outlive this object.
    for (LOCTradeCommandBase *request : clear())
        delete request;
}

bool LOCWaitingQueries::markFunds(qint64 nowUs)
{
    // Looks at the queue only: a mark made while a funds query is in flight queues another, so
    // money that moved after the sending is still asked for. A repeated mark leaves sinceUs alone
    // and cannot postpone the query.
    if (waiting(Funds))
        return false;
    wait(Entry{Funds, QString(), nullptr}, nowUs);
    return true;
}

bool LOCWaitingQueries::markPosition(const QString &instrumentId, qint64 nowUs)
{
    if (waiting(Position, instrumentId))
        return false;
    wait(Entry{Position, instrumentId, nullptr}, nowUs);
    return true;
}

bool LOCWaitingQueries::markOrders(qint64 nowUs)
{
    if (waiting(Orders))
        return false;
    wait(Entry{Orders, QString(), nullptr}, nowUs);
    return true;
}

bool LOCWaitingQueries::markStatement(qint64 nowUs)
{
    if (waiting(Statement))
        return false;
    wait(Entry{Statement, QString(), nullptr}, nowUs);
    return true;
}

void LOCWaitingQueries::addRequest(LOCTradeCommandBase *request, qint64 nowUs, const QString &instrumentId)
{
    wait(Entry{Request, instrumentId, request}, nowUs);
}

void LOCWaitingQueries::wait(Entry entry, qint64 nowUs)
{
    entry.sinceUs = nowUs;
    queue.push_back(entry);
}

bool LOCWaitingQueries::waiting(Kind kind, const QString &instrumentId) const
{
    return std::any_of(queue.begin(), queue.end(), [&](const Entry &entry) {
        return entry.kind == kind && entry.instrumentId == instrumentId;
    });
}

bool LOCWaitingQueries::takeDue(qint64 nowUs, Entry &out)
{
    if (queue.empty())
        return false;
    const auto chosen = next(nowUs);
    // The schedule is asked last, so its turn is not used up when no entry is ready.
    if (chosen == queue.end() || !schedule.tryTake(nowUs))
        return false;
    // Copied before the erase, which invalidates the iterator.
    out = *chosen;
    queue.erase(chosen);
    fundsWentLast = out.kind == Funds;
    return true;
}

qint64 LOCWaitingQueries::readyUs(const Entry &entry)
{
    // An own query marked at 1,000,000 us may go from 1,050,000 us, a user's request at once.
    const qint64 settled = entry.kind == Request ? entry.sinceUs : entry.sinceUs + qint64(kSettleMs) * 1000;
    return std::max(settled, entry.notBeforeUs);
}

std::deque<LOCWaitingQueries::Entry>::iterator LOCWaitingQueries::next(qint64 nowUs)
{
    const auto ready = [nowUs](const Entry &entry) { return nowUs >= readyUs(entry); };
    const auto first = std::find_if(queue.begin(), queue.end(), ready);
    // Nothing before first is ready, so both searches start there; with nothing ready, all of them
    // yield end().
    const auto funds = std::find_if(first, queue.end(),
                                    [&](const Entry &entry) { return entry.kind == Funds && ready(entry); });
    if (funds == queue.end())
        return first;
    // Funds twice in a row only while nothing else has waited long.
    const qint64 patienceUs = qint64(3) * schedule.spacingMs() * 1000;
    // With a spacing of 1000 ms, an entry counts as starved 3,000,000 us after its sinceUs.
    const auto starved = std::find_if(first, queue.end(), [&](const Entry &entry) {
        return entry.kind != Funds && ready(entry) && nowUs - entry.sinceUs >= patienceUs;
    });
    return fundsWentLast && starved != queue.end() ? starved : funds;
}

void LOCWaitingQueries::sent(const Entry &entry, int requestType, int requestId, qint64 nowUs)
{
    schedule.sent(requestType, requestId, nowUs);
    flown = true;
    flying = entry;
    // The taker owns the request and may delete it during the flight, so no pointer to it is kept.
    flying.request = nullptr;
}

void LOCWaitingQueries::refused(const Entry &entry, int apiCode, qint64 nowUs)
{
    schedule.refused(apiCode, nowUs);
    if (ownQuery(entry))
        waitAgain(entry);
}

bool LOCWaitingQueries::answered(int requestType, int requestId, bool error)
{
    if (!schedule.answered(requestType, requestId, error))
        return false;
    if (flown && error && ownQuery(flying))
        waitAgain(flying);
    // Only the funds have a pause of their own; the position, order and statement queries share
    // positionPauseMs, so an answer to one of them resets it for all three.
    if (flown && !error && ownQuery(flying))
        (flying.kind == Funds ? fundsPauseMs : positionPauseMs) = kFirstPauseMs;
    flown = false;
    return true;
}

bool LOCWaitingQueries::ownKindOf(int requestType, Kind &kind)
{
    switch (requestType) {
    case LOCTradeCommandType_ReqQryTradingAccount:
        kind = Funds;
        return true;
    case LOCTradeCommandType_ReqQryInvestorPosition:
        kind = Position;
        return true;
    case LOCTradeCommandType_ReqQryOrder:
        kind = Orders;
        return true;
    default:
        return false;
    }
}

bool LOCWaitingQueries::notTaken(int requestType, int requestId, qint64 nowUs)
{
    if (!schedule.answered(requestType, requestId, true))
        return false;
    Entry again = flying;
    // For a user's request, ownKindOf writes the matching own kind into again, which keeps the
    // request's instrument and has no command pointer.
    if (flown && (ownQuery(flying) || ownKindOf(requestType, again.kind))) {
        int &pause = again.kind == Funds ? fundsPauseMs : positionPauseMs;
        again.notBeforeUs = nowUs + qint64(pause) * 1000;
        // Refused answers in a row wait 1, 2, 4, 8, 16, 32 and then 60 s each, since the doubled
        // 64 s is capped.
        pause = std::min(pause * 2, kMaxPauseMs);
        waitAgain(again);
    }
    flown = false;
    return true;
}

bool LOCWaitingQueries::expire(qint64 nowUs, Entry &lost, int &requestType, int &requestId)
{
    if (!schedule.expire(nowUs, requestType, requestId))
        return false;
    lost = flying;
    if (flown && ownQuery(flying))
        waitAgain(flying);
    flown = false;
    return true;
}

qint64 LOCWaitingQueries::nextEventUs() const
{
    if (idle())
        return -1;
    const qint64 scheduled = schedule.nextEventUs();
    // While a query flies nothing else can be taken, so only the schedule's own event counts.
    if (schedule.inFlight())
        return scheduled;
    if (queue.empty())
        return -1;
    qint64 readiest = readyUs(queue.front());
    for (const Entry &entry : queue)
        readiest = std::min(readiest, readyUs(entry));
    // Both must hold: an entry ready at 5 s under a schedule free at 6 s gives 6 s.
    return std::max(readiest, scheduled);
}

QList<LOCTradeCommandBase *> LOCWaitingQueries::clear()
{
    QList<LOCTradeCommandBase *> requests;
    for (const Entry &entry : queue) {
        if (entry.request)
            requests.append(entry.request);
    }
    queue.clear();
    flown = false;
    fundsWentLast = false;
    fundsPauseMs = positionPauseMs = kFirstPauseMs;
    schedule.clear();
    // The caller now owns these commands and must delete or answer them.
    return requests;
}

void LOCWaitingQueries::waitAgain(const Entry &entry)
{
    // Where it stood, with the time it became due: it goes before what came
    // after it. The same query marked again meanwhile merges into it.
    Entry again = entry;
    const auto same = std::find_if(queue.begin(), queue.end(), [&](const Entry &waiting) {
        return waiting.kind == entry.kind && waiting.instrumentId == entry.instrumentId;
    });
    if (same != queue.end()) {
        // The earlier start and the later pause win: starts of 5 s and 8 s give 5 s, so the merged
        // query keeps its seniority without cutting a pause short.
        again.sinceUs = std::min(again.sinceUs, same->sinceUs);
        again.notBeforeUs = std::max(again.notBeforeUs, same->notBeforeUs);
        queue.erase(same);
    }
    queue.push_front(again);
}
