// LocalPriceCondOrderManager: firing an order (its cancels first when it asks
// for them) through the firing step, and what the engine does as the step
// settles its firings.
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "localCondOrder/manager/PriceCondFiringPlanner.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"

#include <QDebug>
#include <QTimer>

#include <easylogging++.h>

void LocalPriceCondOrderManager::localPriceCondOrderReqOrderInsert(const QString &account, int customNo,
                                                                   LocalPriceCondOrderModel order,
                                                                   const InstrumentQuoteModel &quote)
{
    Q_UNUSED(quote)
    FiringStep::Request request;
    request.order = working.at(working.indexOf(order.id));
    request.price = order.orderPrice;
    request.customNo = customNo;
    if (!order.stopLossProfitOrderId.isNull())
        ++firingPairs[order.stopLossProfitOrderId];
    if (order.isStopLossProfit != 0 && order.needCancelOrder) {
        const std::optional<TraderData> data = traderData().findTraderDataByID(account);
        const QSet<QString> keys = PriceCondFiringPlanner::ordersToCancel(
            order, account, data ? data->orders : QList<LOCOrderModel>(), services.ownedElsewhere);
        if (!keys.isEmpty()) {
            cancelFirst(request, keys);
            return;
        }
    }
    readyToSend.append(request);
}

void LocalPriceCondOrderManager::cancelFirst(const FiringStep::Request &request, const QSet<QString> &keys)
{
    const int customNo = request.customNo;
    const QString account = request.order.accountId;
    for (const QString &key : keys) {
        LOG(INFO) << QStringLiteral("价格条件单触发时，发现相同方向委托，需要撤单，合约：%1 自定义号：%2 订单号：%3")
                         .arg(request.order.instrumentId)
                         .arg(customNo)
                         .arg(key);
    }
    Cancelling &waiting = cancelling[customNo];
    waiting.request = request;
    waiting.cancelsOpen = keys;
    cancellingIds.insert(request.order.id);
    waiting.cancelWait = new QTimer(this);
    waiting.cancelWait->setSingleShot(true);
    connect(waiting.cancelWait, &QTimer::timeout, this, [this, customNo] {
        LOG(INFO) << QStringLiteral("价格条件单触发时，等待撤单结果超时，自定义号：%1 继续报单").arg(customNo);
        sendCancelled(customNo);
    });
    waiting.cancelWait->start(services.cancelWaitMs);
    // A refused cancel settles its part of the wait; one that went through
    // settles it with the order's report.
    for (const QString &key : keys) {
        services.cancel(account, key,
                        CancelRefusal::reportTo(request.order.accountName,
                                                [this, post = inbox.poster(), customNo, key](const QString &refusal) {
                                                    post([this, customNo, key, refusal] {
                                                        LogManager::instance()->addLog(LogLevelError, refusal);
                                                        onCancelSettled(customNo, key);
                                                    });
                                                }));
    }
}

void LocalPriceCondOrderManager::endCancelWait(Cancelling &waiting)
{
    if (!waiting.cancelWait)
        return;
    // Stopped at once; deleted later, as its own timeout may be what ends it.
    waiting.cancelWait->stop();
    waiting.cancelWait->deleteLater();
    waiting.cancelWait = nullptr;
}

void LocalPriceCondOrderManager::ownThreadFinishing()
{
    // A wait for cancels still running belongs to this thread: it ends here,
    // not on the thread that deletes the engine.
    for (Cancelling &waiting : cancelling) {
        delete waiting.cancelWait;
        waiting.cancelWait = nullptr;
    }
    // Through this thread's connection, before it goes.
    if (firing.holdsSettled())
        firing.storeSettled();
}

void LocalPriceCondOrderManager::onCancelSettled(int customNo, const QString &orderKey)
{
    auto it = cancelling.find(customNo);
    if (it == cancelling.end())
        return;
    it->cancelsOpen.remove(orderKey);
    if (it->cancelsOpen.isEmpty())
        sendCancelled(customNo);
}

void LocalPriceCondOrderManager::sendCancelled(int customNo)
{
    auto it = cancelling.find(customNo);
    if (it == cancelling.end())
        return;
    endCancelWait(*it);
    const FiringStep::Request request = it->request;
    cancellingIds.remove(request.order.id);
    cancelling.erase(it);
    firing.fire({request});
}

void LocalPriceCondOrderManager::onCancelSettledForKey(const QString &tradeId, const QString &orderKey)
{
    QList<int> settled;
    for (const Cancelling &waiting : qAsConst(cancelling)) {
        if (waiting.request.order.accountId == tradeId && waiting.cancelsOpen.contains(orderKey))
            settled.append(waiting.request.customNo);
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
    firing.report(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order)
{
    onCancelSettledForKey(tradeId, order.orderKey);
    firing.report(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId,
                                                         QString errorMsg, LOCOrderModel order)
{
    if (errType == LOCRtnErrOrderType_RspOrderAction || errType == LOCRtnErrOrderType_ErrRtnOrderAction)
        onCancelSettledForKey(tradeId, order.orderKey);
    firing.report(tradeId, order, SentOrderOutcome::ofError(errType, errorId, errorMsg, order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders)
{
    firing.settleFromList(tradeId, orders);
}

std::optional<QList<LOCOrderModel>> LocalPriceCondOrderManager::accountOrders(const QString &tradeId) const
{
    if (!services.tradeEngine)
        return std::nullopt;
    return SentOrderOutcome::bookOf(*services.tradeEngine, tradeId);
}

void LocalPriceCondOrderManager::firingAccepted(const LocalPriceCondOrderModel &order)
{
    const int id = order.id;
    emit signalStatePriceCondOrder(id, LocalCondOrderState_Triggered, QString());
    refusalShown.remove(id);
    const int index = working.indexOf(id);
    if (index >= 0)
        takeOut(index);
}

void LocalPriceCondOrderManager::firingNotSent(const LocalPriceCondOrderModel &order, const QString &why)
{
    emit signalStatePriceCondOrder(order.id, LocalCondOrderState_Normal, why);
    refusalShown[order.id] = why;
}

void LocalPriceCondOrderManager::firingTaken(const LocalPriceCondOrderModel &order)
{
    if (order.isStopLossProfit == 0 || order.stopLossProfitOrderId.isNull())
        return;
    for (const LocalPriceCondOrderModel &other : working.entries()) {
        if (other.stopLossProfitOrderId == order.stopLossProfitOrderId && other.id != order.id
            && other.compareCond != order.compareCond) {
            qDebug() << "删除关联的其他条件单:" << other.id;
            // At once, before a quote may find the other half free.
            deleteLocalPriceCondOrderModelSlot(other.id);
            break;
        }
    }
}

void LocalPriceCondOrderManager::firingReturned(const LocalPriceCondOrderModel &order, const QString &memo)
{
    const int id = order.id;
    const int index = working.indexOf(id);
    if (index < 0) {
        working.append(order);
        updateQuoteRegist(QString(), order.instrumentId);
    } else {
        working.setState(index, order.condOrderState);
    }
    emit signalStatePriceCondOrder(id, order.condOrderState, memo);
    refusalShown[id] = memo;
}

void LocalPriceCondOrderManager::firingEnded(const LocalPriceCondOrderModel &order)
{
    if (order.stopLossProfitOrderId.isNull())
        return;
    auto it = firingPairs.find(order.stopLossProfitOrderId);
    if (it != firingPairs.end() && --it.value() <= 0)
        firingPairs.erase(it);
}

bool LocalPriceCondOrderManager::inFlight(int id) const
{
    return (!cancellingIds.isEmpty() && cancellingIds.contains(id)) || firing.inFlight(id);
}

void LocalPriceCondOrderManager::loadStoredFiring(const LocalPriceCondOrderModel &order)
{
    if (!order.stopLossProfitOrderId.isNull())
        ++firingPairs[order.stopLossProfitOrderId];
    firing.loadStored(order);
}
