/*
 * Turns the enum values, codes and fields of order records into the Chinese cell texts and state
 * colours that table code puts in its cells. The functions hold no state: a text is returned, and
 * a state's colour goes out through a pointer that is written without a null check, so the caller
 * must pass a real QColor. Price and time orders share one state mapping, while roll-overs and
 * algorithmic orders have their own, which also name unknown codes.
 */
#include "localCondOrder/CondOrderRowText.h"

#include "model/PositionStrategyModel.h"
#include "model/PriceText.h"
#include "model/StrategyStatus.h"
#include "util/MoneyText.h"

#include <algorithm>

QColor CondOrderRowText::runningColour()
{
    return QColor(0, 128, 0);
}

QColor CondOrderRowText::pausedColour()
{
    return QColor(128, 96, 0);
}

// Also the colour of finished roll-overs and finished algorithmic orders, so a change here
// recolours those rows too.
QColor CondOrderRowText::triggeredColour()
{
    return QColor(170, 70, 0);
}

QColor CondOrderRowText::stoppedColour()
{
    return QColor(200, 0, 0);
}

QColor CondOrderRowText::notStartedColour()
{
    return QColor(105, 105, 105);
}

// Same RGB as stoppedColour() but a separate function, so either can change without the other.
QColor CondOrderRowText::reportedStateColour()
{
    return QColor(200, 0, 0);
}

QString CondOrderRowText::priceState(LocalCondOrderState state, QColor *colour)
{
    switch (state) {
    case LocalCondOrderState_Normal:
        *colour = runningColour();
        return QStringLiteral("正常");
    case LocalCondOrderState_Paused:
        *colour = pausedColour();
        return QStringLiteral("暂停");
    case LocalCondOrderState_Expired:
        *colour = stoppedColour();
        return QStringLiteral("已过期");
    case LocalCondOrderState_Triggered:
        *colour = triggeredColour();
        return QStringLiteral("已触发");
    default:
        return QString();
    }
}

QString CondOrderRowText::timeState(LocalCondOrderState state, QColor *colour)
{
    // Leaves before priceState() can write the colour, so the expired state, which that function
    // would name, gives neither text nor colour here.
    if (state == LocalCondOrderState_Expired)
        return QString();
    return priceState(state, colour);
}

QString CondOrderRowText::priceCondition(const LocalPriceCondOrderModel &order)
{
    QString text = order.instrumentId;
    if (order.condOrderPriceType == 0)
        text += QStringLiteral(" 最新价");
    else if (order.condOrderPriceType == 1)
        text += QStringLiteral(" 买一价");
    else
        text += QStringLiteral(" 卖一价");
    text += QStringLiteral(" 连续%1笔").arg(order.sumCond);
    const bool atOrAbove = order.compareCond == 0;
    text += atOrAbove ? QStringLiteral(" >=") : QStringLiteral(" <=");
    double trigger = order.basePriceCond;
    // The nearer price is the one the market reaches first. For >= that is the lower: moved to
    // 3510 with base 3500 shows 3500. For <= it is the higher: moved to 3480 with base 3450 shows
    // 3480. The sentinel must be tested first, or it would take part in min and max as if it were
    // a price.
    if (order.moveStopLossPrice != LocalPriceCondOrderModel::unsetPrice)
        trigger = atOrAbove ? std::min(order.moveStopLossPrice, order.basePriceCond)
                            : std::max(order.moveStopLossPrice, order.basePriceCond);
    return text + QLatin1Char(' ') + PriceText::of(order.instrumentId, trigger);
}

QString CondOrderRowText::orderPriceRule(const QString &instrumentId, qint32 orderPriceType, double orderPrice,
                                         bool withTicks, int ticks)
{
    // The cases are character codes, not small integers: '0' is 48, so a type of plain 0 falls to
    // the default and is shown as the fixed order price.
    switch (orderPriceType) {
    case '0':
        return QStringLiteral("排队价");
    case '1':
        return withTicks ? QStringLiteral("对手价± %1超价").arg(ticks) : QStringLiteral("对手价");
    case '2':
        return QStringLiteral("市价");
    case '3':
        return QStringLiteral("最新价");
    case '4':
        return QStringLiteral("超价");
    default:
        return PriceText::of(instrumentId, orderPrice);
    }
}

QString CondOrderRowText::sideText(const QString &accountName, LOCTradeDirectionType direction,
                                   LOCTradeOffsetType offset, qint32 orderCount)
{
    QString offsetText;
    switch (offset) {
    case LOCTradeOffsetType_Open:
        offsetText = QStringLiteral(" 开仓");
        break;
    case LOCTradeOffsetType_CloseToday:
        offsetText = QStringLiteral(" 平今");
        break;
    case LOCTradeOffsetType_CloseYesterday:
        offsetText = QStringLiteral(" 平昨");
        break;
    // Any offset not listed above reads as a plain close.
    default:
        offsetText = QStringLiteral(" 平仓");
        break;
    }
    return accountName + QLatin1Char(' ')
           + (direction == LOCTradeDirectionType('0') ? QStringLiteral("买") : QStringLiteral("卖")) + offsetText
           + QStringLiteral(" %1手").arg(orderCount);
}

QString CondOrderRowText::priceOrderType(const LocalPriceCondOrderModel &order)
{
    const bool profit = order.condOrderPriceType != 0;
    if (order.isStopLossProfit == 1)
        return profit ? QStringLiteral("自动止盈") : QStringLiteral("自动止损");
    if (order.isStopLossProfit == 2)
        return profit ? QStringLiteral("持仓止盈") : QStringLiteral("持仓止损");
    return QStringLiteral("手动");
}

// Any non-zero type counts as permanent, not just 1.
QString CondOrderRowText::validity(qint32 validType)
{
    return validType != 0 ? QStringLiteral("永久") : QStringLiteral("当日");
}

// The comparison is exact, so only the sentinel itself becomes dashes; a value merely close to it
// is formatted as an amount.
QString CondOrderRowText::average(double value)
{
    // Differences of average prices carry binary noise: none reads "-0.00".
    return value == PositionStrategyModel::unknownAverage ? QStringLiteral("--") : MoneyText::amount(value);
}

// Takes bare numbers 0 to 4. Unlike priceState(), it writes a colour on every path, so a caller
// may pass a fresh QColor.
QString CondOrderRowText::rollOverState(qint32 state, QColor *colour)
{
    switch (state) {
    case 0:
        *colour = notStartedColour();
        return QStringLiteral("未开始");
    case 1:
        *colour = runningColour();
        return QStringLiteral("运行中");
    case 2:
        *colour = pausedColour();
        return QStringLiteral("暂停");
    case 3:
        *colour = triggeredColour();
        return QStringLiteral("已完成");
    case 4:
        *colour = stoppedColour();
        return QStringLiteral("已停止");
    default:
        *colour = stoppedColour();
        return QStringLiteral("未知");
    }
}

QString CondOrderRowText::strategyStatus(qint32 status, QColor *colour)
{
    switch (status) {
    case StrategyStatus_NotStarted:
        *colour = notStartedColour();
        return QStringLiteral("未开始");
    case StrategyStatus_Running:
        *colour = runningColour();
        return QStringLiteral("运行中");
    case StrategyStatus_Paused:
        *colour = pausedColour();
        return QStringLiteral("暂停");
    case StrategyStatus_Stopped:
        *colour = stoppedColour();
        return QStringLiteral("已停止");
    case StrategyStatus_Finished:
        *colour = triggeredColour();
        return QStringLiteral("已完成");
    default:
        *colour = stoppedColour();
        return QStringLiteral("未知");
    }
}

QString CondOrderRowText::strategyLogLine(const StrategyModel &model)
{
    // last() must not be called on an empty list, so an order without log lines gets an empty
    // cell.
    return model.logs.isEmpty() ? QString() : model.logs.last();
}

QString CondOrderRowText::strategyLogTip(const StrategyModel &model)
{
    const bool over = model.status == StrategyStatus_Stopped || model.status == StrategyStatus_Finished;
    if (!over || model.stopReason.isEmpty())
        return strategyLogLine(model);
    // Both values go into one arg() call, which fills the places in a single pass; with chained
    // calls a "%2" inside the stop reason would itself be replaced.
    return QStringLiteral("停止原因：%1\n%2").arg(model.stopReason, strategyLogLine(model));
}

// An invalid QTime gives an empty string, so a time that was not set shows as a blank cell.
QString CondOrderRowText::time(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString CondOrderRowText::accounts(const QList<OrderInputAccount> &accounts)
{
    QStringList pieces;
    // Format 'g' drops trailing zeros, so 1.0 reads "1" and 0.5 reads "0.5"; 16 digits hide binary
    // noise, so 0.1 + 0.2 reads "0.3". No accounts give an empty string.
    for (const OrderInputAccount &account : accounts)
        pieces << QStringLiteral("%1(%2)").arg(account.accountName, QString::number(account.ratio, 'g', 16));
    return pieces.join(QStringLiteral("、"));
}
