#include "localctp/localunit/LOCQueryLane.h"

#include "localctp/localunit/LOCTradeCommandBase.h"

#include <algorithm>

namespace {

constexpr qint64 kSpacingMarginUs = 1000;

} // namespace

qint64 LOCQueryLane::spacingDueUs(qint64 lastUs, int intervalMs)
{
    return intervalMs <= 0 || lastUs < 0 ? lastUs : lastUs + qint64(intervalMs) * 1000 + kSpacingMarginUs;
}

LOCQueryLane::~LOCQueryLane()
{
    for (LOCTradeCommandBase *request : clear())
        delete request;
}

bool LOCQueryLane::markFunds()
{
    if (waiting(Funds))
        return false;
    queue.push_back(Entry{Funds, QString(), nullptr});
    return true;
}

bool LOCQueryLane::markPosition(const QString &instrumentId)
{
    if (waiting(Position, instrumentId))
        return false;
    queue.push_back(Entry{Position, instrumentId, nullptr});
    return true;
}

void LOCQueryLane::addRequest(LOCTradeCommandBase *request)
{
    queue.push_back(Entry{Request, QString(), request});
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
    if (inFlight || queue.empty() || (lastSentUs >= 0 && nowUs < spacingDueUs(lastSentUs, spacingMs)))
        return false;
    out = queue.front();
    queue.pop_front();
    return true;
}

void LOCQueryLane::sent(const Entry &entry, int requestType, int requestId, qint64 nowUs)
{
    lastSentUs = nowUs;
    inFlight = true;
    flying = entry;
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
        waitAgain(entry);
}

bool LOCQueryLane::answered(int requestType, int requestId, bool error)
{
    if (!inFlight || requestType != flyingType)
        return false;
    if (requestId != 0 && flyingId != 0 && requestId != flyingId)
        return false;
    inFlight = false;
    if (error && ownQuery(flying))
        waitAgain(flying);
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
    if (ownQuery(flying))
        waitAgain(flying);
    return true;
}

qint64 LOCQueryLane::nextEventUs() const
{
    if (inFlight)
        return flyingSinceUs + qint64(answerTimeoutMs) * 1000;
    if (queue.empty())
        return -1;
    return lastSentUs < 0 ? 0 : spacingDueUs(lastSentUs, spacingMs);
}

QList<LOCTradeCommandBase *> LOCQueryLane::clear()
{
    QList<LOCTradeCommandBase *> requests;
    for (const Entry &entry : queue) {
        if (entry.request)
            requests.append(entry.request);
    }
    queue.clear();
    inFlight = false;
    lastSentUs = -1;
    return requests;
}

void LOCQueryLane::waitAgain(const Entry &entry)
{
    if (entry.kind == Funds)
        markFunds();
    else
        markPosition(entry.instrumentId);
}
