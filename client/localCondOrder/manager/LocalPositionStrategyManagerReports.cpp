// LocalPositionStrategyManager: what the quotes, the order reports and the
// fills of its accounts do to the roll-overs, and what a login's list tells
// of the orders sent before it.
#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/OrderReturnNews.h"
#include "localCondOrder/manager/RollOverBasis.h"
#include "localCondOrder/manager/RollOverReconciler.h"
#include "localCondOrder/manager/SentOrderOutcome.h"
#include "manager/trade/TraderDataManager.h"

#include <easylogging++.h>

#include <algorithm>

namespace {

const QString chaseLimitText = QStringLiteral("有开仓单超过最大追单次数，无法继续追单");

} // namespace

void LocalPositionStrategyManager::doSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    const auto stored = quotes.find(quote.instrumentID);
    if (stored == quotes.end())
        return;
    stored->mergeQuote(quote);

    // Only the roll-overs by basis on this contract weigh it, in the order
    // they were added.
    const auto watching = basisRollOvers.find(quote.instrumentID);
    if (watching == basisRollOvers.end())
        return;
    QList<int> &indices = watching.value();
    for (int k = 0; k < indices.size();) {
        PositionStrategyModel &model = strategies[indices.at(k)];
        // An ended roll-over never runs again.
        if (hasEnded(model)) {
            indices.removeAt(k);
            continue;
        }
        ++k;
        if (model.state != PositionStrategyState_Running || finishIfDone(model))
            continue;
        const Progress &run = progress[model.id];
        const int lot = std::min(model.volume - model.workingCloseVolume, model.maxVolumePerOrder);
        // A roll-over whose close volume is all sent leaves the quote to the others.
        if (lot <= 0 || run.closeGivenUp || run.closeWaits)
            continue;
        const auto closeQuote = quotes.constFind(model.closeInstrumentId);
        const auto openQuote = quotes.constFind(model.openInstrumentId);
        if (closeQuote == quotes.constEnd() || openQuote == quotes.constEnd())
            continue;
        const std::optional<bool> reached = RollOverBasis::reached(model, *closeQuote, *openQuote);
        if (!reached)
            continue;
        if (*reached) {
            doOrder(model, LOCTradeOffsetType_Close, lot, 0);
            return;
        }
        for (const LOCOrderModel &order : qAsConst(model.orders)) {
            if (!order.orderKey.isEmpty() && isWorking(order.status) && order.offset != LOCTradeOffsetType_Open)
                cancelOrder(order);
        }
    }
}

void LocalPositionStrategyManager::doOrderChanged(QString tradeId, QList<LOCOrderModel> orders, int changeType)
{
    if (changeType == int(TraderDataManagerTypes::OrderChangeType_Init)) {
        reconcile(tradeId, orders);
        return;
    }
    for (const LOCOrderModel &order : qAsConst(orders)) {
        for (int i = 0; i < strategies.size(); ++i) {
            PositionStrategyModel &model = strategies[i];
            if (!booksOrders(model) || !model.orders.contains(order.orderRef)
                || accountOf(model, order.orderRef) != tradeId)
                continue;
            applyOrderUpdate(model, order.orderRef, tradeId, order);
            break;
        }
    }
}

bool LocalPositionStrategyManager::booksOrders(const PositionStrategyModel &model)
{
    // A paused roll-over still books its orders: the lots it closes while
    // paused are opened when it resumes.
    return model.state == PositionStrategyState_Running || model.state == PositionStrategyState_Paused;
}

QString LocalPositionStrategyManager::accountOf(const PositionStrategyModel &model, int customNo) const
{
    return sentOrders.value(customNo).open ? model.openTradeId : model.closeTradeId;
}

void LocalPositionStrategyManager::applyOrderUpdate(PositionStrategyModel &model, int customNo,
                                                    const QString &tradeId, const LOCOrderModel &order)
{
    LOCOrderModel &stored = model.orders[customNo];
    const OrderReturnNews news = OrderReturnNews::between(stored, order);
    if (news.stale)
        return;
    stored = order;
    if (stored.tradeId.isEmpty())
        stored.tradeId = tradeId;
    const bool open = order.offset == LOCTradeOffsetType_Open;
    if (SentOrderOutcome::ofReturn(order).outcome == SentOrderOutcome::Accepted)
        legAccepted(model, open);
    // Only the first final status moves the lots: a replayed or repeated
    // one would open, close or count them a second time.
    if (!news.final)
        return;
    switch (order.status) {
    case LOCTradeOrderStatusType_Error:
        onOrderError(model, customNo, order);
        break;
    case LOCTradeOrderStatusType_AllTraded:
        if (open) {
            model.doneVolume += order.volume;
            announce(model);
            finishIfDone(model);
        } else {
            progress[model.id].openDue += order.volume;
            sendDueOpen(model);
        }
        break;
    case LOCTradeOrderStatusType_Canceled:
        if (open)
            onOpenCancelled(model, customNo, order);
        else
            onCloseCancelled(model, order);
        break;
    default:
        break;
    }
}

void LocalPositionStrategyManager::onOrderError(PositionStrategyModel &model, int customNo, const LOCOrderModel &order)
{
    SentOrder &sent = sentOrders[customNo];
    if (sent.refused)
        return;
    sent.refused = true;
    const bool open = order.offset == LOCTradeOffsetType_Open;
    const int lots = std::max(0, order.volume - order.volumeTraded);
    releaseLots(model, open, lots);
    if (!open && order.volumeTraded > 0)
        progress[model.id].openDue += order.volumeTraded;
    const QString text = QStringLiteral("移仓报单错误：%1").arg(order.statusMessage);
    logError(text);
    announce(model);
    refused(model, open, lots, sent.chaseCount, text);
    sendDueOpen(model);
}

void LocalPositionStrategyManager::onOpenCancelled(PositionStrategyModel &model, int customNo,
                                                   const LOCOrderModel &order)
{
    Progress &run = progress[model.id];
    model.doneVolume += order.volumeTraded;
    const int next = chaseCounts.value(customNo, 0) + 1;
    if (next > model.maxChaseCount) {
        LOG(INFO) << QStringLiteral("移仓超过最大追单次数，无法执行报单");
        run.givenUp += order.volumeRemaining;
        model.memo = chaseLimitText;
        announce(model);
        finishIfDone(model);
    } else if (order.volumeRemaining > 0) {
        run.openDue += order.volumeRemaining;
        run.openDueChase = std::max(run.openDueChase, next);
        announce(model);
        sendDueOpen(model);
    } else {
        announce(model);
        finishIfDone(model);
    }
}

void LocalPositionStrategyManager::onCloseCancelled(PositionStrategyModel &model, const LOCOrderModel &order)
{
    releaseLots(model, false, order.volumeRemaining);
    progress[model.id].openDue += order.volumeTraded;
    announce(model);
    sendDueOpen(model);
    finishIfDone(model);
}

void LocalPositionStrategyManager::noteStatus(const QString &tradeId, TraderStatus status)
{
    if (status == TraderStatus_Normal)
        return;
    offlineSinceMs.insert(tradeId, nowMs());
    awaitingConfirm.insert(tradeId);
}

void LocalPositionStrategyManager::reconcile(const QString &tradeId, const QList<LOCOrderModel> &listed)
{
    const qint64 offlineSince = offlineSinceMs.value(tradeId, -1);
    const int listDay = m_services.accountDay(tradeId);
    for (int i = 0; i < strategies.size(); ++i) {
        PositionStrategyModel &model = strategies[i];
        if (!booksOrders(model))
            continue;
        QList<RollOverReconciler::SentOrder> own;
        for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
            const SentOrder sent = sentOrders.value(it.key());
            if (accountOf(model, it.key()) == tradeId && !sent.refused) {
                own.append({it.key(), it->orderKey, sent.open ? model.openInstrumentId : model.closeInstrumentId,
                            sent.sentMs, sent.sentDay, it->orderKey.isEmpty() || isWorking(it->status)});
            }
        }
        const RollOverReconciler::Outcome outcome = RollOverReconciler::match(own, listed, offlineSince, listDay);
        for (const QPair<int, int> &found : outcome.found)
            applyOrderUpdate(model, found.first, tradeId, listed.at(found.second));
        for (const int customNo : outcome.lost)
            orderLost(model, customNo);
        for (const int customNo : outcome.unknowable)
            orderUnknowable(model, customNo);
    }
}

void LocalPositionStrategyManager::orderUnknowable(PositionStrategyModel &model, int customNo)
{
    SentOrder &sent = sentOrders[customNo];
    sent.refused = true;
    const LOCOrderModel last = model.orders.take(customNo);
    // What the broker reported traded is known; the rest may or may not be.
    const int traded = std::max(0, std::min(last.volumeTraded, sent.volume));
    Progress &run = progress[model.id];
    if (sent.open)
        model.doneVolume += traded;
    else
        run.openDue += traded;
    run.givenUp += sent.volume - traded;
    const QString text = QStringLiteral("移仓单%1上次报单%2的结果无法确认（不在新交易日的委托中），%3手不再报单，"
                                        "移仓已暂停，请检查账户委托和持仓")
                             .arg(model.id)
                             .arg(customNo)
                             .arg(sent.volume - traded);
    logError(text);
    model.memo = text;
    if (model.state == PositionStrategyState_Running) {
        model.state = PositionStrategyState_Paused;
        checkQuoteRegist();
    }
    announce(model);
}

void LocalPositionStrategyManager::orderLost(PositionStrategyModel &model, int customNo)
{
    SentOrder &sent = sentOrders[customNo];
    sent.refused = true;
    LOG(INFO) << QStringLiteral("移仓换月:报单%1未送达交易所，重新报单").arg(customNo);
    model.orders.remove(customNo);
    releaseLots(model, sent.open, sent.volume);
    if (sent.open) {
        Progress &run = progress[model.id];
        run.openDue += sent.volume;
        run.openDueChase = std::max(run.openDueChase, sent.chaseCount);
    }
    announce(model);
    sendDueOpen(model);
}

void LocalPositionStrategyManager::doTradeChanged(QString tradeId, QList<LOCTradeModel> trades, int)
{
    for (const LOCTradeModel &trade : qAsConst(trades)) {
        if (trade.orderKey.isEmpty())
            continue;
        for (PositionStrategyModel &model : strategies) {
            const auto owns = std::any_of(model.orders.cbegin(), model.orders.cend(), [&](const LOCOrderModel &o) {
                return o.orderKey == trade.orderKey && o.tradeId == tradeId;
            });
            if (!owns)
                continue;
            model.fills.append(trade);
            updateTradedBasis(model);
            announce(model);
            break;
        }
    }
}

void LocalPositionStrategyManager::doOrderError(QString, int, QString errorMsg, LOCOrderModel order)
{
    for (PositionStrategyModel &model : strategies) {
        if (!model.orders.contains(order.orderRef))
            continue;
        const auto sent = sentOrders.find(order.orderRef);
        if (sent == sentOrders.end() || sent->refused)
            return;
        sent->refused = true;
        const int lots = sent->volume;
        releaseLots(model, sent->open, lots);
        const QString text = QStringLiteral("移仓报单错误：%1").arg(errorMsg);
        logError(text);
        announce(model);
        refused(model, sent->open, lots, sent->chaseCount, text);
        return;
    }
}

void LocalPositionStrategyManager::updateTradedBasis(PositionStrategyModel &model)
{
    RollOverBasis::updateTraded(model);
}
