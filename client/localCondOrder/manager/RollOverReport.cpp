/*
 * Builds the Chinese texts for a roll-over's start and for each order sent, and writes finished
 * texts to both logs. The text builders only format and return; error and info do the writing,
 * each at its own level.
 */
#include "localCondOrder/manager/RollOverReport.h"

#include "model/PriceText.h"
#include "util/LogManager.h"

#include <easylogging++.h>

QString RollOverReport::startText(const PositionStrategyModel &model, bool timed)
{
    // Each arg call fills the lowest markers still open: the five strings take %1 to %5, the
    // volume %6 and the last pair %7 and %8. Reordering the calls would put values under the wrong
    // labels.
    return QStringLiteral("%1移仓单：平仓：账号 %2 合约 %3 ; 开仓：账号 %4 合约 %5 ; 数量：%6 方向：%7 移仓类型：%8")
        .arg(timed ? QStringLiteral("时间启动") : QStringLiteral("启动"), model.closeAccountName,
             model.closeInstrumentId, model.openAccountName, model.openInstrumentId)
        .arg(model.volume)
        .arg(model.direction == LOCTradeDirectionType_Buy ? QStringLiteral("多仓") : QStringLiteral("空仓"),
             model.rollType != 0 ? QStringLiteral("基差移仓") : QStringLiteral("直接移仓"));
}

QString RollOverReport::orderText(int customNo, const QString &instrumentId, double price,
                                  LOCTradeDirectionType direction, LOCTradeOffsetType offset, int volume,
                                  int chaseCount, const QString &splitAccount)
{
    const QString side = direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖");
    // A non-empty account selects the text that names it and tells today's lots from older ones:
    // here any offset other than CloseToday reads as 平昨.
    if (!splitAccount.isEmpty()) {
        return QStringLiteral("移仓换月报单：%1 ; %2 %3 %4 %5 %6 手 触发次数：%7 账号：%8 ")
            .arg(customNo)
            .arg(instrumentId)
            .arg(PriceText::of(instrumentId, price))
            .arg(side, offset == LOCTradeOffsetType_CloseToday ? QStringLiteral("平今") : QStringLiteral("平昨"))
            .arg(volume)
            .arg(chaseCount)
            .arg(splitAccount);
    }
    // Without an account, CloseToday has no wording of its own and falls to the plain 平仓.
    const QString offsetText = offset == LOCTradeOffsetType_Open ? QStringLiteral("开仓")
        : offset == LOCTradeOffsetType_CloseYesterday            ? QStringLiteral("平昨")
                                                                 : QStringLiteral("平仓");
    // For customNo 12, volume 3 and chaseCount 2 the text starts with 移仓换月单报单：12 and ends with 3 手
    // 触发次数：2.
    return QStringLiteral("移仓换月单报单：%1 ; %2 %3 %4 %5 %6 手 触发次数：%7 ")
        .arg(customNo)
        .arg(instrumentId)
        .arg(PriceText::of(instrumentId, price))
        .arg(side, offsetText)
        .arg(volume)
        .arg(chaseCount);
}

void RollOverReport::error(const QString &text)
{
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
}

void RollOverReport::info(const QString &text)
{
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
}
