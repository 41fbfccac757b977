#include "localCondOrder/manager/SentOrderOutcome.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"

#include <algorithm>
#include <iterator>

namespace {

// The CTP code of a refusal for want of funds.
constexpr int fundsErrorId = 31;
// The CTP codes of a close beyond the position, today's lots and the older
// ones.
constexpr int overCloseErrorIds[] = {30, 50, 51};

SentOrderOutcome outcomeOf(SentOrderOutcome::Outcome outcome, const QString &reason = QString(), int errorId = 0)
{
    SentOrderOutcome result;
    result.outcome = outcome;
    result.reason = reason;
    result.fundsShort = outcome == SentOrderOutcome::Rejected && SentOrderOutcome::isFundsRefusal(errorId, reason);
    result.closeShortfall =
        outcome == SentOrderOutcome::Rejected && SentOrderOutcome::isCloseShortfall(errorId, reason);
    return result;
}

// A refused order's status text: the broker's answer as the adapters write
// it ("Error:31|CTP:资金不足"), or the exchange's text alone. Its reason
// reads as the broker's answer itself does.
SentOrderOutcome refusalOf(const QString &statusMessage)
{
    const QLatin1String prefix("Error:");
    const int bar = statusMessage.indexOf(QLatin1Char('|'));
    bool numbered = false;
    const int errorId =
        statusMessage.startsWith(prefix) && bar > 0 ? statusMessage.mid(prefix.size(), bar - prefix.size()).toInt(&numbered) : 0;
    if (!numbered)
        return outcomeOf(SentOrderOutcome::Rejected, statusMessage);
    return outcomeOf(SentOrderOutcome::Rejected, statusMessage.mid(bar + 1), errorId);
}

// Whether the broker told it took the order: the exchange numbered it, it
// traded, or the broker ended it. An end only the client inferred (the
// broker's list lacked the order) is not the broker's word.
bool takenByTheBroker(const LOCOrderModel &order)
{
    return !order.orderSysId.isEmpty() || order.volumeTraded > 0
        || order.status == LOCTradeOrderStatusType_PartTraded || order.status == LOCTradeOrderStatusType_AllTraded
        || (order.status == LOCTradeOrderStatusType_Canceled && !order.endInferred);
}

// An order the broker listed no more before it told it took it: it may have
// reached the exchange and traded, or never; nothing tells which.
bool lostUntold(const LOCOrderModel &order)
{
    return order.endInferred && !takenByTheBroker(order);
}

} // namespace

bool SentOrderOutcome::isFundsRefusal(int errorId, const QString &text)
{
    // A return of a refused order carries the text alone.
    return errorId == fundsErrorId || text.contains(QStringLiteral("资金不足"));
}

bool SentOrderOutcome::isCloseShortfall(int errorId, const QString &text)
{
    // A return of a refused order carries the text alone.
    return std::find(std::begin(overCloseErrorIds), std::end(overCloseErrorIds), errorId) != std::end(overCloseErrorIds)
        || text.contains(QStringLiteral("仓位不足")) || text.contains(QStringLiteral("平仓量超过持仓量"));
}

bool SentOrderOutcome::isTheOrder(const Sent &sent, const QString &tradeId, const LOCOrderModel &order)
{
    return tradeId == sent.tradeId && order.orderRef == sent.orderRef && order.direction == sent.direction
        && order.offset == sent.offset;
}

SentOrderOutcome SentOrderOutcome::ofReturn(const LOCOrderModel &order)
{
    if (order.status == LOCTradeOrderStatusType_Error)
        return refusalOf(order.statusMessage);
    if (lostUntold(order))
        return outcomeOf(Unknowable);
    // An order the exchange has not numbered yet may still be refused there.
    return outcomeOf(takenByTheBroker(order) ? Accepted : Pending);
}

SentOrderOutcome SentOrderOutcome::ofError(LOCRtnErrOrderType type, int errorId, const QString &errorMsg,
                                           const LOCOrderModel &order)
{
    if (type != LOCRtnErrOrderType_RtnOrder && type != LOCRtnErrOrderType_RspOrderInsert
        && type != LOCRtnErrOrderType_ErrRtnOrderInsert)
        return outcomeOf(Pending);
    return outcomeOf(Rejected, errorMsg.isEmpty() ? order.statusMessage : errorMsg, errorId);
}

SentOrderOutcome SentOrderOutcome::inList(const Sent &sent, const QString &tradeId,
                                          const QList<LOCOrderModel> &orders)
{
    for (const LOCOrderModel &order : orders) {
        if (!isTheOrder(sent, tradeId, order))
            continue;
        if (order.status == LOCTradeOrderStatusType_Error)
            return refusalOf(order.statusMessage);
        return outcomeOf(lostUntold(order) ? Unknowable : Accepted);
    }
    return outcomeOf(Missing);
}

SentOrderOutcome::Outcome SentOrderOutcome::ofAbsence(int sentDay, int listDay)
{
    if (sentDay <= 0)
        return Missing;
    return sentDay == listDay ? Missing : Unknowable;
}

std::optional<QList<LOCOrderModel>> SentOrderOutcome::bookOf(LOCTradeProcessManager &engine, const QString &tradeId)
{
    const std::shared_ptr<LOCTradeProcessUnit> unit = engine.findUnit(tradeId);
    if (!unit || unit->lifecycle().unitState() != LOCTradeProcessUnit::UnitState_Running)
        return std::nullopt;
    return unit->ordersCopy();
}
