// LocalPriceCondOrderManager: firing an order (its cancels first when it asks
// for them), and following its request until the broker took or refused it.
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "localCondOrder/manager/PriceCondFiringPlanner.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"

#include <QDebug>
#include <QTimer>

#include <easylogging++.h>

namespace {

const QString engineName = QStringLiteral("价格条件单");

} // namespace

void LocalPriceCondOrderManager::localPriceCondOrderReqOrderInsert(const QString &account, int customNo,
                                                                   LocalPriceCondOrderModel order,
                                                                   const InstrumentQuoteModel &quote)
{
    Q_UNUSED(quote)
    Firing &firing = firings[customNo];
    firing.order = orders.at(indexOf(order.id));
    firing.limitPrice = order.orderPrice;
    firing.customNo = customNo;
    firingIds.insert(order.id);
    if (!order.stopLossProfitOrderId.isNull())
        firingPairs.insert(order.stopLossProfitOrderId);

    if (order.isStopLossProfit != 0 && order.needCancelOrder) {
        const std::optional<TraderData> data = traderData().findTraderDataByID(account);
        const QSet<QString> keys = PriceCondFiringPlanner::ordersToCancel(
            order, account, data ? data->orders : QList<LOCOrderModel>(), services.ownedElsewhere);
        for (const QString &key : keys) {
            LOG(INFO) << QStringLiteral("价格条件单触发时，发现相同方向委托，需要撤单，合约：%1 自定义号：%2 订单号：%3")
                             .arg(order.instrumentId)
                             .arg(customNo)
                             .arg(key);
        }
        firing.cancelsOpen = keys;
        if (!keys.isEmpty()) {
            firing.cancelWait = new QTimer(this);
            firing.cancelWait->setSingleShot(true);
            connect(firing.cancelWait, &QTimer::timeout, this, [this, customNo] {
                LOG(INFO) << QStringLiteral("价格条件单触发时，等待撤单结果超时，自定义号：%1 继续报单").arg(customNo);
                sendFirings({customNo});
            });
            firing.cancelWait->start(services.cancelWaitMs);
            for (const QString &key : keys) {
                services.cancel(account, key, [this, post = inbox.poster(), customNo, key](LOCTradeCommandBase *command) {
                    const int result = command ? command->result : 0;
                    post([this, customNo, key, result] {
                        if (result != 0) {
                            LogManager::instance()->addLog(
                                LogLevelError, QStringLiteral("价格条件单被触发时，撤单时返回了服务器端错误，%1")
                                                   .arg(tradeCommandResultText(result)));
                            onCancelSettled(customNo, key);
                        }
                    });
                });
            }
            return;
        }
    }
    readyToSend.append(customNo);
}

void LocalPriceCondOrderManager::endCancelWait(Firing &firing)
{
    if (!firing.cancelWait)
        return;
    // Stopped at once; deleted later, as its own timeout may be what ends it.
    firing.cancelWait->stop();
    firing.cancelWait->deleteLater();
    firing.cancelWait = nullptr;
}

void LocalPriceCondOrderManager::ownThreadFinishing()
{
    // A wait for cancels still running belongs to this thread: it ends here,
    // not on the thread that deletes the engine.
    for (Firing &firing : firings) {
        delete firing.cancelWait;
        firing.cancelWait = nullptr;
    }
    // Through this thread's connection, before it goes.
    if (journal.holdsRows())
        storeKeptSettles();
}

void LocalPriceCondOrderManager::onCancelSettled(int customNo, const QString &orderKey)
{
    auto it = firings.find(customNo);
    if (it == firings.end() || it->stage != Firing::Cancelling)
        return;
    it->cancelsOpen.remove(orderKey);
    if (it->cancelsOpen.isEmpty())
        sendFirings({customNo});
}

void LocalPriceCondOrderManager::onCancelSettledForKey(const QString &tradeId, const QString &orderKey)
{
    QList<int> settled;
    for (const Firing &firing : qAsConst(firings)) {
        if (firing.stage == Firing::Cancelling && firing.order.accountId == tradeId
            && firing.cancelsOpen.contains(orderKey))
            settled.append(firing.customNo);
    }
    for (int customNo : settled)
        onCancelSettled(customNo, orderKey);
}

void LocalPriceCondOrderManager::slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order,
                                                          OrderModelChangeType changeType)
{
    Q_UNUSED(changeType)
    if (!isWorking(order.status))
        onCancelSettledForKey(tradeId, order.orderKey);
    followOrder(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order)
{
    onCancelSettledForKey(tradeId, order.orderKey);
    followOrder(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId,
                                                         QString errorMsg, LOCOrderModel order)
{
    if (errType == LOCRtnErrOrderType_RspOrderAction || errType == LOCRtnErrOrderType_ErrRtnOrderAction)
        onCancelSettledForKey(tradeId, order.orderKey);
    followOrder(tradeId, order, SentOrderOutcome::ofError(errType, errorId, errorMsg, order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders)
{
    settleFromList(tradeId, orders);
}

void LocalPriceCondOrderManager::sendFirings(const QVector<int> &customNos)
{
    // Stored before the requests go out: an exit while they are on their
    // way leaves triggered orders the next start settles, never one that
    // fires a second time.
    FiringJournal::Rows marks;
    QVector<int> going;
    for (int customNo : customNos) {
        auto it = firings.find(customNo);
        if (it == firings.end() || it->stage != Firing::Cancelling)
            continue;
        it->stage = Firing::Sent;
        endCancelWait(*it);
        LocalPriceCondOrderModel inFlight = it->order;
        inFlight.orderPrice = it->limitPrice;
        inFlight.condOrderState = LocalCondOrderState_Triggered;
        inFlight.firingRef = customNo;
        inFlight.firingDay = services.brokerDay(inFlight.accountId);
        it->order.firingDay = inFlight.firingDay;
        tracker.track({inFlight.accountId, customNo, inFlight.direction, inFlight.offset}, inFlight.firingDay, false);
        marks.append(inFlight);
        going.append(customNo);
    }
    reportUnstored(journal.write(marks));
    for (int customNo : qAsConst(going)) {
        const Firing &firing = firings[customNo];
        LocalPriceCondOrderModel order = firing.order;
        order.orderPrice = firing.limitPrice;
        const QString text = PriceCondFiringPlanner::sentText(customNo, order);
        LOG(INFO) << text;
        LogManager::instance()->addLog(LogLevelInfo, text);
        services.insert(order.accountId, order.instrumentId, order.direction, order.offset, order.orderPrice,
                        order.orderCount, customNo, LOCTradeOrderPriceType_LimitPrice, order.hedgeType,
                        [this, post = inbox.poster(), customNo](LOCTradeCommandBase *command) {
                            const int result = command ? command->result : 0;
                            post([this, customNo, result] { onOrderAnswered(customNo, result); });
                        });
    }
}

void LocalPriceCondOrderManager::storeSettled(const LocalPriceCondOrderModel &order)
{
    // Stored once the reports already handed over are handled, together
    // with the rows they settle in turn.
    if (journal.keep(order))
        inbox.post([this] { storeKeptSettles(); });
}

void LocalPriceCondOrderManager::storeKeptSettles()
{
    reportUnstored(journal.flush());
}

void LocalPriceCondOrderManager::reportUnstored(const FiringJournal::Rows &rows)
{
    for (const LocalPriceCondOrderModel &order : rows) {
        LOG(ERROR) << QStringLiteral("合约：%1,因触发引起的修改ID为%2的价格条件单状态时出错...")
                          .arg(order.instrumentId)
                          .arg(order.id);
    }
}

void LocalPriceCondOrderManager::onOrderAnswered(int customNo, int result)
{
    auto it = firings.find(customNo);
    if (it == firings.end() || it->stage != Firing::Sent)
        return;
    if (result != 0) {
        // Refused: the order keeps working, so a protection is never lost.
        const QString text =
            QStringLiteral("价格条件单被触发时，下单时返回了服务器端错误，%1").arg(tradeCommandResultText(result));
        LOG(ERROR) << text;
        LogManager::instance()->addLog(LogLevelError, text);
        const int id = it->order.id;
        settle(*it, LocalCondOrderState_Normal);
        emit signalStatePriceCondOrder(id, LocalCondOrderState_Normal, text);
        refusalShown[id] = text;
        return;
    }
    it->stage = Firing::Accepted;
    const Firing firing = *it;
    const SentOrderOutcome early = tracker.accepted(customNo);
    // Refused already: the order never shows triggered.
    if (early.outcome != SentOrderOutcome::Rejected)
        announceTriggered(firing);
    applyOutcome(customNo, early);
}

void LocalPriceCondOrderManager::followOrder(const QString &tradeId, const LOCOrderModel &order,
                                             const SentOrderOutcome &outcome)
{
    if (const auto settled = tracker.report(tradeId, order, outcome))
        applyOutcome(settled->first, settled->second);
}

void LocalPriceCondOrderManager::settleFromList(const QString &tradeId, const QList<LOCOrderModel> &list)
{
    const int day = services.brokerDay(tradeId);
    const QList<QPair<int, SentOrderOutcome>> settled = tracker.settle(tradeId, list, day);
    for (const auto &entry : settled)
        applyOutcome(entry.first, entry.second);
}

std::optional<QList<LOCOrderModel>> LocalPriceCondOrderManager::accountOrders(const QString &tradeId) const
{
    if (!services.tradeEngine)
        return std::nullopt;
    return SentOrderOutcome::bookOf(*services.tradeEngine, tradeId);
}

void LocalPriceCondOrderManager::applyOutcome(int customNo, const SentOrderOutcome &outcome)
{
    auto it = firings.find(customNo);
    if (it == firings.end() || it->stage != Firing::Accepted)
        return;
    const Firing firing = *it;
    switch (outcome.outcome) {
    case SentOrderOutcome::Accepted:
        settleTaken(firing);
        break;
    case SentOrderOutcome::Rejected:
        returnToWorking(firing, outcome,
                        QStringLiteral("价格条件单报单被拒绝，条件单恢复为正常：ID:%1 合约：%2 原因：%3")
                            .arg(firing.order.id)
                            .arg(firing.order.instrumentId, outcome.reason),
                        QStringLiteral("报单被拒绝：%1").arg(outcome.reason));
        break;
    case SentOrderOutcome::Unknowable:
        // The request may have gone out: the order is not sent again.
        settle(firing, LocalCondOrderState_Triggered);
        tell(QStringLiteral("价格条件单上次报单的结果无法确认，条件单按已触发处理，请检查账户委托：ID:%1 合约：%2")
                 .arg(firing.order.id)
                 .arg(firing.order.instrumentId));
        break;
    case SentOrderOutcome::Missing:
        // Today's orders of the account are all listed: an order of today
        // that is not among them never reached the broker.
        returnToWorking(firing, outcome,
                        QStringLiteral("价格条件单报单未到达交易柜台，条件单恢复为正常：ID:%1 合约：%2")
                            .arg(firing.order.id)
                            .arg(firing.order.instrumentId),
                        QStringLiteral("报单未到达交易柜台"));
        break;
    case SentOrderOutcome::Pending:
        break;
    }
}

void LocalPriceCondOrderManager::announceTriggered(const Firing &firing)
{
    const int id = firing.order.id;
    emit signalStatePriceCondOrder(id, LocalCondOrderState_Triggered, QString());
    refusalShown.remove(id);
    const int index = indexOf(id);
    if (index >= 0)
        takeOut(index);
}

void LocalPriceCondOrderManager::settle(Firing firing, LocalCondOrderState state)
{
    LocalPriceCondOrderModel order = firing.order;
    order.condOrderState = state;
    if (state == LocalCondOrderState_Triggered)
        order.orderPrice = firing.limitPrice;
    order.firingRef = 0;
    order.firingDay = 0;
    storeSettled(order);
    releaseFiring(firing.customNo);
}

void LocalPriceCondOrderManager::settleTaken(const Firing &firing)
{
    const LocalPriceCondOrderModel &order = firing.order;
    settle(firing, LocalCondOrderState_Triggered);
    refusals.forget(order.id);
    if (order.isStopLossProfit == 0 || order.stopLossProfitOrderId.isNull())
        return;
    for (const LocalPriceCondOrderModel &other : qAsConst(orders)) {
        if (other.stopLossProfitOrderId == order.stopLossProfitOrderId && other.id != order.id
            && other.compareCond != order.compareCond) {
            qDebug() << "删除关联的其他条件单:" << other.id;
            // At once, before a quote may find the other half free.
            deleteLocalPriceCondOrderModelSlot(other.id);
            break;
        }
    }
}

void LocalPriceCondOrderManager::returnToWorking(const Firing &firing, const SentOrderOutcome &outcome,
                                                 const QString &why, const QString &memo)
{
    const int id = firing.order.id;
    const CondOrderRefusals::Verdict verdict =
        refusals.note(id, firing.order.instrumentId, outcome, engineName, why, memo);
    const LocalCondOrderState state = verdict.state;
    settle(firing, state);
    LocalPriceCondOrderModel order = firing.order;
    order.condOrderState = state;
    order.firingRef = 0;
    order.firingDay = 0;
    const int index = indexOf(id);
    if (index < 0) {
        appendOrder(order);
        updateQuoteRegist(QString(), order.instrumentId);
    } else {
        orders[index].condOrderState = state;
        triggerIndex.invalidate();
    }
    emit signalStatePriceCondOrder(id, state, verdict.memo);
    refusalShown[id] = verdict.memo;
    tell(verdict.told);
}

void LocalPriceCondOrderManager::releaseFiring(int customNo)
{
    auto it = firings.find(customNo);
    if (it == firings.end())
        return;
    endCancelWait(*it);
    firingIds.remove(it->order.id);
    if (!it->order.stopLossProfitOrderId.isNull())
        firingPairs.remove(it->order.stopLossProfitOrderId);
    firings.erase(it);
    tracker.forget(customNo);
}

bool LocalPriceCondOrderManager::inFlight(int id) const
{
    return !firingIds.isEmpty() && firingIds.contains(id);
}

void LocalPriceCondOrderManager::loadStoredFiring(const LocalPriceCondOrderModel &order)
{
    Firing firing;
    firing.order = order;
    firing.order.condOrderState = LocalCondOrderState_Normal;
    firing.order.hitCount = 0;
    firing.limitPrice = order.orderPrice;
    firing.customNo = order.firingRef;
    firing.stage = Firing::Accepted;
    tracker.track({order.accountId, order.firingRef, order.direction, order.offset}, order.firingDay, true);
    LOG(INFO) << QStringLiteral("价格条件单ID:%1 合约：%2 上次退出时报单%3尚未确认，等待账户委托确认")
                     .arg(order.id)
                     .arg(order.instrumentId)
                     .arg(order.firingRef);
    firings.insert(firing.customNo, firing);
    firingIds.insert(order.id);
    if (!order.stopLossProfitOrderId.isNull())
        firingPairs.insert(order.stopLossProfitOrderId);
}

