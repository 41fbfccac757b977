/*
 * Queues queries and lets them out one at a time with a minimum spacing. markFunds, markPosition
 * and addRequest fill the queue; takeDue removes an entry that may go, and the caller then reports
 * sent or refused. A sent query blocks the lane until answered or expire ends it. Entries that
 * ownQuery accepts are queued again after a refusal, an error or a timeout. The caller passes in
 * the time in microseconds, from the same clock in each call, and nextEventUs tells when to look
 * again.
 */
#include "localctp/localunit/LOCQueryLane.h"

#include "localctp/localunit/LOCTradeCommandBase.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 kSpacingMarginUs = 1000;

} // namespace

qint64 LOCQueryLane::spacingDueUs(qint64 lastUs, int intervalMs)
{
    // Sent at 5000000 with an interval of 1000 ms, the next query is due at 6001000. A negative
    // lastUs means nothing was sent yet.
    return intervalMs <= 0 || lastUs < 0 ? lastUs : lastUs + qint64(intervalMs) * 1000 + kSpacingMarginUs;
}

qint64 LOCQueryLane::steadyNowUs()
{
    // The steady clock does not jump when the system time is set, so waits neither stretch nor
    // collapse.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LOCQueryLane::~LOCQueryLane()
{
    // Requests still queued belong to the lane; one handed out by takeDue no longer does.
    for (LOCTradeCommandBase *request : clear())
        delete request;
}

bool LOCQueryLane::markFunds(qint64 nowUs)
{
    // A repeated mark keeps the first one's time, so steady marking cannot postpone the query.
    if (waiting(Funds))
        return false;
    wait(Entry{Funds, QString(), nullptr}, nowUs);
    return true;
}

bool LOCQueryLane::markPosition(const QString &instrumentId, qint64 nowUs)
{
    if (waiting(Position, instrumentId))
        return false;
    wait(Entry{Position, instrumentId, nullptr}, nowUs);
    return true;
}

void LOCQueryLane::addRequest(LOCTradeCommandBase *request, qint64 nowUs)
{
    wait(Entry{Request, QString(), request}, nowUs);
}

void LOCQueryLane::wait(Entry entry, qint64 nowUs)
{
    entry.sinceUs = nowUs;
    queue.push_back(entry);
}

bool LOCQueryLane::waiting(Kind kind, const QString &instrumentId) const
{
    return std::any_of(queue.begin(), queue.end(), [&](const Entry &entry) {
        return entry.kind == kind && entry.instrumentId == instrumentId;
    });
}

void LOCQueryLane::restartSpacing(qint64 nowUs)
{
    lastSentUs = nowUs;
}

bool LOCQueryLane::takeDue(qint64 nowUs, Entry &out)
{
    // Nothing is marked as in flight here: until sent is called, a second call could hand out
    // another entry.
    if (inFlight || queue.empty() || (lastSentUs >= 0 && nowUs < spacingDueUs(lastSentUs, spacingMs)))
        return false;
    const auto chosen = next(nowUs);
    if (chosen == queue.end())
        return false;
    out = *chosen;
    queue.erase(chosen);
    return true;
}

qint64 LOCQueryLane::readyUs(const Entry &entry)
{
    // Funds and position queries first wait kSettleMs, so that a burst of marks ends in one query;
    // requests are ready at once.
    return entry.kind == Request ? entry.sinceUs : entry.sinceUs + qint64(kSettleMs) * 1000;
}

std::deque<LOCQueryLane::Entry>::iterator LOCQueryLane::next(qint64 nowUs)
{
    const auto ready = [nowUs](const Entry &entry) { return nowUs >= readyUs(entry); };
    // Funds may overtake the first ready entry until that has waited three spacings, 3 s at 1000
    // ms; this keeps it from being passed over for ever.
    const qint64 patienceUs = qint64(3) * spacingMs * 1000;
    const auto first = std::find_if(queue.begin(), queue.end(), ready);
    if (first == queue.end() || nowUs - first->sinceUs >= patienceUs)
        return first;
    const auto funds = std::find_if(first, queue.end(),
                                    [&](const Entry &entry) { return entry.kind == Funds && ready(entry); });
    return funds != queue.end() ? funds : first;
}

void LOCQueryLane::sent(const Entry &entry, int requestType, int requestId, qint64 nowUs)
{
    lastSentUs = nowUs;
    inFlight = true;
    flying = entry;
    // The lane keeps no pointer to a request that was sent, so its owner may delete it.
    flying.request = nullptr;
    flyingType = requestType;
    flyingId = requestId;
    flyingSinceUs = nowUs;
}

void LOCQueryLane::refused(const Entry &entry, qint64 nowUs)
{
    // Asked again no sooner than the spacing: a front refuses a query that
    // came too soon, and a second too soon is refused again.
    lastSentUs = nowUs;
    if (ownQuery(entry))
        waitAgain(entry, nowUs);
}

bool LOCQueryLane::answered(int requestType, int requestId, bool error, qint64 nowUs)
{
    if (!inFlight || requestType != flyingType)
        return false;
    // An id of 0 on either side is taken as unknown, and the type alone then decides.
    if (requestId != 0 && flyingId != 0 && requestId != flyingId)
        return false;
    inFlight = false;
    if (error && ownQuery(flying))
        waitAgain(flying, nowUs);
    return true;
}

bool LOCQueryLane::expire(qint64 nowUs, Entry &lost, int &requestType, int &requestId)
{
    if (!inFlight || nowUs - flyingSinceUs < qint64(answerTimeoutMs) * 1000)
        return false;
    inFlight = false;
    lost = flying;
    requestType = flyingType;
    requestId = flyingId;
    // Queued through the mark methods, so a mark made while the query was out is not doubled.
    if (ownQuery(flying))
        waitAgain(flying, nowUs);
    return true;
}

qint64 LOCQueryLane::nextEventUs() const
{
    if (inFlight)
        return flyingSinceUs + qint64(answerTimeoutMs) * 1000;
    if (queue.empty())
        return -1;
    qint64 readiest = readyUs(queue.front());
    for (const Entry &entry : queue)
        readiest = std::min(readiest, readyUs(entry));
    // Both conditions must hold, hence the later time: an entry ready at 2000000 with the spacing
    // due at 6001000 gives 6001000.
    return std::max(readiest, lastSentUs < 0 ? qint64(0) : spacingDueUs(lastSentUs, spacingMs));
}

QList<LOCTradeCommandBase *> LOCQueryLane::clear()
{
    QList<LOCTradeCommandBase *> requests;
    for (const Entry &entry : queue) {
        if (entry.request)
            requests.append(entry.request);
    }
    queue.clear();
    // An answer that still arrives is then ignored by answered, and with lastSentUs at -1 the next
    // query needs no spacing. The caller takes over the returned requests.
    inFlight = false;
    lastSentUs = -1;
    return requests;
}

void LOCQueryLane::waitAgain(const Entry &entry, qint64 nowUs)
{
    // Callers check ownQuery first; a Request entry would be queued here as a position.
    if (entry.kind == Funds)
        markFunds(nowUs);
    else
        markPosition(entry.instrumentId, nowUs);
}
