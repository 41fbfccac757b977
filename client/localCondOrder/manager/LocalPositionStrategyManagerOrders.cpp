// LocalPositionStrategyManager: the tick that starts the roll-overs at their
// time, chases their open orders and sends their direct slices, the placing
// of a leg (RollOverOrders) and the end of a roll-over.
#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/RollOverReport.h"

#include <QTimerEvent>

#include <easylogging++.h>

#include <algorithm>

// Drives the roll-overs from one coarse timer. A tick walks the strategies in list order, starts
// those whose start time has passed, tries to end the running ones, chases their open orders and
// lastly sends close lots for those with rollType 0. Lots go through doOrder to orders, while legs
// tells when the last close went out and whether a roll-over is done.
void LocalPositionStrategyManager::startTick()
{
    // A negative timerId means no timer was asked for yet, so a repeated call starts no second
    // one. startTimer returns 0 on failure, which the next check logs.
    if (timerId < 0)
        timerId = startTimer(tickIntervalMs, Qt::CoarseTimer);
    if (timerId <= 0)
        LOG(ERROR) << "无法启动移仓的定时器";
}

void LocalPositionStrategyManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        onTick();
}

void LocalPositionStrategyManager::onTick()
{
    const QTime timeOfDay = m_services.timeOfDay();
    const qint64 now = m_services.monotonicMs();
    for (int i = 0; i < strategies.size(); ++i) {
        PositionStrategyModel &model = strategies[i];
        legs.tick(model.id);
        if (model.state == PositionStrategyState_NotStarted && model.startTime < timeOfDay) {
            model.state = PositionStrategyState_Running;
            RollOverReport::info(RollOverReport::startText(model, true));
            checkQuoteRegist();
            announce(model);
        }
        if (model.state != PositionStrategyState_Running || finishIfDone(model))
            continue;

        orders.chase(model, now);
        orders.sendDueOpen(model);

        if (model.state != PositionStrategyState_Running || model.rollType != 0 || legs.closeGivenUp(model.id))
            continue;
        if (model.basisOrIntervalInt > 0) {
            const int lot = std::min(model.volume - model.workingCloseVolume, model.maxVolumePerOrder);
            const qint64 lastClose = legs.lastCloseMs(model.id);
            // A negative lastClose means no close went out yet, so the first is due at once. With
            // an interval of 5 and a close at 10000 ms, the next is due from 15001 ms. The qint64
            // cast keeps the product from overflowing an int.
            const bool due = lastClose < 0 || now - lastClose > qint64(model.basisOrIntervalInt) * 1000;
            if (due && lot > 0)
                doOrder(model, LOCTradeOffsetType_Close, lot, 0);
            continue;
        }
        int remaining = model.volume - model.workingCloseVolume;
        // Without an interval the whole rest goes out in one tick: 25 lots with at most 10 per
        // order become 10, 10 and 5. A lot that is not Sent ends the loop, and a later tick counts
        // the rest afresh.
        while (remaining > 0 && model.state == PositionStrategyState_Running) {
            const int lot = std::min(remaining, model.maxVolumePerOrder);
            if (doOrder(model, LOCTradeOffsetType_Close, lot, 0) != RollOverOrders::Placement::Sent)
                break;
            remaining -= lot;
        }
    }
}

bool LocalPositionStrategyManager::finishIfDone(PositionStrategyModel &model)
{
    if (model.state != PositionStrategyState_Running || !legs.allDone(model))
        return false;
    // Lots given up make the end Stopped instead of Completed. The state is set before
    // checkQuoteRegist and announce, so both work on the ended roll-over.
    model.state = legs.gaveUpLots(model.id) ? PositionStrategyState_Stopped : PositionStrategyState_Completed;
    model.endTime = m_services.timeOfDay();
    checkQuoteRegist();
    announce(model);
    return true;
}

RollOverOrders::Placement LocalPositionStrategyManager::doOrder(PositionStrategyModel &model,
                                                                LOCTradeOffsetType offset, int volume,
                                                                int chaseCount)
{
    return orders.place(model, offset, volume, chaseCount);
}
