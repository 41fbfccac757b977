/*
 * Tracks per roll-over which lots still have to be opened, which were given up, and whether a leg
 * pauses after a refusal. openDue collects lots until takeDueOpen hands them all out; a refused
 * open puts its lots back and waits until tick lifts the pause. Refusals are counted per leg, and
 * an accepted order resets its own leg's count.
 */
#include "localCondOrder/manager/RollOverLegs.h"

#include "localCondOrder/manager/RollOverState.h"

#include <easylogging++.h>

#include <algorithm>

void RollOverLegs::add(int id)
{
    m_progress.insert(id, Progress());
}

void RollOverLegs::tick(int id)
{
    Progress &run = m_progress[id];
    run.closeWaits = false;
    run.openWaits = false;
}

bool RollOverLegs::allDone(const PositionStrategyModel &model)
{
    // With a volume of 10, 7 done and 3 given up, nothing is left and the roll-over counts as
    // done.
    return model.volume - model.doneVolume - m_progress[model.id].givenUp <= 0;
}

bool RollOverLegs::closeMayGo(int id)
{
    const Progress &run = m_progress[id];
    return !run.closeGivenUp && !run.closeWaits;
}

void RollOverLegs::regain(int id, int lots)
{
    Progress &run = m_progress[id];
    run.givenUp = std::max(0, run.givenUp - lots);
}

void RollOverLegs::openDue(int id, int lots, int chaseCount)
{
    Progress &run = m_progress[id];
    run.openDue += lots;
    run.openDueChase = std::max(run.openDueChase, chaseCount);
}

std::optional<RollOverLegs::DueOpen> RollOverLegs::takeDueOpen(int id)
{
    Progress &run = m_progress[id];
    if (run.openDue <= 0 || run.openWaits)
        return std::nullopt;
    const DueOpen due{run.openDue, run.openDueChase};
    run.openDue = 0;
    run.openDueChase = 1;
    return due;
}

bool RollOverLegs::accepted(PositionStrategyModel &model, bool open)
{
    Progress &run = m_progress[model.id];
    (open ? run.openRefusals : run.closeRefusals) = 0;
    if (run.refusalMemo.isEmpty() || run.refusalOfOpen != open)
        return false;
    // The memo is cleared only if it still holds the refusal's text, so a message written since
    // then survives.
    const bool cleared = model.memo == run.refusalMemo;
    if (cleared)
        model.memo.clear();
    run.refusalMemo.clear();
    return cleared;
}

bool RollOverLegs::refused(PositionStrategyModel &model, bool open, int volume, int chaseCount,
                           const QString &reason)
{
    if (RollOverState::hasEnded(model))
        return false;
    Progress &run = m_progress[model.id];
    // The row says why the leg waits until an order of it is taken again;
    // lots given up keep their reason for good.
    model.memo = reason;
    run.refusalMemo = reason;
    run.refusalOfOpen = open;
    if (open) {
        run.openDue += volume;
        run.openDueChase = std::max(run.openDueChase, chaseCount);
        run.openWaits = true;
        // With maxChaseCount 3 the fourth refusal in a row gives up all due lots, not just this
        // order's. Forgetting refusalMemo keeps a later accepted from clearing the reason.
        if (++run.openRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓开仓报单被拒超过最大追单次数，放弃%1手").arg(run.openDue);
            run.givenUp += run.openDue;
            run.openDue = 0;
            run.refusalMemo.clear();
        }
    } else {
        run.closeWaits = true;
        // Once closing is given up the count stops, so the lots below are added to givenUp a
        // single time.
        if (!run.closeGivenUp && ++run.closeRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓平仓报单被拒超过最大追单次数，停止平仓");
            run.closeGivenUp = true;
            // Only lots outside workingCloseVolume are given up now: 10 with 6 working gives up 4.
            // If 2 of those 6 are released later, release adds them to givenUp.
            run.givenUp += model.volume - model.workingCloseVolume;
            run.refusalMemo.clear();
        }
    }
    return true;
}

void RollOverLegs::release(PositionStrategyModel &model, bool open, int lots)
{
    Progress &run = m_progress[model.id];
    if (open)
        model.workingOpenVolume -= lots;
    else if (run.closeGivenUp)
        run.givenUp += lots; // no close is sent again
    else
        model.workingCloseVolume -= lots;
}
