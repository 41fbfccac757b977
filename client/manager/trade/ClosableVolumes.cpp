/*
 * Works out how many lots of an instrument can still be closed. Positions are first summed into
 * long and short, today's and older; the remaining volume of working close orders is then
 * subtracted from that same Detail in place. For a combination, the Details of its two legs are
 * matched into a new one.
 */
#include "manager/trade/ClosableVolumes.h"

#include <easylogging++.h>

#include <algorithm>

ClosableVolumes::Detail ClosableVolumes::ofPositions(const QList<LOCInvestorPositionModel> &positions,
                                                     const QString &instrumentId)
{
    Detail detail;
    for (const LOCInvestorPositionModel &position : positions) {
        if (position.instrumentId != instrumentId)
            continue;
        // Every direction other than buy is summed as short.
        if (position.direction == LOCTradeDirectionType_Buy) {
            detail.longTodayVolume += position.todayVolume;
            detail.longYesterdayVolume += position.yesterdayVolume;
        } else {
            detail.shortTodayVolume += position.todayVolume;
            detail.shortYesterdayVolume += position.yesterdayVolume;
        }
    }
    return detail;
}

ClosableVolumes::Detail ClosableVolumes::ofCombination(const Detail &a, const Detail &b)
{
    Detail detail;
    // Example: a long 3 today and 2 older against b short 1 today and 3 older gives min(5, 4) = 4
    // lots. The floor at 0 keeps a negative sum out of the result.
    detail.longYesterdayVolume = std::max(0, std::min(a.longTodayVolume + a.longYesterdayVolume,
                                                      b.shortTodayVolume + b.shortYesterdayVolume));
    detail.shortYesterdayVolume = std::max(0, std::min(a.shortTodayVolume + a.shortYesterdayVolume,
                                                       b.longTodayVolume + b.longYesterdayVolume));
    return detail;
}

void ClosableVolumes::takeWorkingCloses(Detail &detail, const QList<LOCOrderModel> &orders, const QString &instrumentId,
                                        qint64 accountId, bool separatePools)
{
    for (const LOCOrderModel &order : orders) {
        if (order.instrumentId != instrumentId || !isWorking(order.status))
            continue;
        // A close runs against the side it reduces: a sell takes long lots, a buy takes short
        // ones. Orders with any other direction are skipped.
        const bool longSide = order.direction == LOCTradeDirectionType_Sell;
        if (!longSide && order.direction != LOCTradeDirectionType_Buy)
            continue;
        if (order.offset != LOCTradeOffsetType_CloseToday && order.offset != LOCTradeOffsetType_Close)
            continue;
        // These are references into detail, so each order draws on what the orders before it in
        // the list have left.
        qint32 &today = longSide ? detail.longTodayVolume : detail.shortTodayVolume;
        qint32 &older = longSide ? detail.longYesterdayVolume : detail.shortYesterdayVolume;
        const int remaining = order.volumeRemaining;
        const bool closeToday = order.offset == LOCTradeOffsetType_CloseToday;
        const QString side = longSide ? QStringLiteral("多头") : QStringLiteral("空头");
        if (separatePools) {
            qint32 &pool = closeToday ? today : older;
            // The order is taken whole or not at all: with 2 lots in the pool and 3 remaining, the
            // shortage is logged and the pool stays at 2. The shared case below empties both pools
            // instead.
            if (pool >= remaining) {
                pool -= remaining;
            } else {
                LOG(ERROR) << QStringLiteral("在获取合约%1的%3持仓时出现了错误，%4的%3仓位数量不够。账户ID为%2。")
                                  .arg(instrumentId)
                                  .arg(accountId)
                                  .arg(side, closeToday ? QStringLiteral("平今") : QStringLiteral("平昨"));
            }
            continue;
        }
        if (today >= remaining) {
            today -= remaining;
            continue;
        }
        // Example: today 2, older 5 and remaining 4 give a rest of 2, which leaves today 0 and
        // older 3. With older 1 both would end at 0 and the shortage be logged.
        const int rest = remaining - today;
        if (older >= rest) {
            today = 0;
            older -= rest;
        } else {
            today = 0;
            older = 0;
            LOG(ERROR) << QStringLiteral("在获取合约%1的%3持仓时出现了错误，%4的%3仓位数量不够。账户ID为%2。")
                              .arg(instrumentId)
                              .arg(accountId)
                              .arg(side, closeToday ? QStringLiteral("平仓(今)") : QStringLiteral("平仓"));
        }
    }
}
