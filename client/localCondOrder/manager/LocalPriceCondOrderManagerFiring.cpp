// LocalPriceCondOrderManager: firing an order (its cancels first when it asks
// for them, PriceCondCancelFirst) through the firing step, and what the
// engine does as the step settles its firings.
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "localCondOrder/manager/CondOrderFiringTraits.h"
#include "localCondOrder/manager/PriceCondFiringPlanner.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"

#include <QDebug>

#include <easylogging++.h>


// Called by the quote walk with a copy of the order whose orderPrice is already the formed limit
// price. Nothing is sent here: the request goes either to cancelFirst, to wait for its cancels, or
// to readyToSend.
void LocalPriceCondOrderManager::localPriceCondOrderReqOrderInsert(const QString &account, int customNo,
                                                                   LocalPriceCondOrderModel order,
                                                                   const InstrumentQuoteModel &quote)
{
    Q_UNUSED(quote)
    FiringStep::Request request;
    // The row of the working list, not the copy passed in, so the order keeps its own price:
    // stored at 3500 and formed at 3502, request.order holds 3500 and request.price 3502. The
    // order must still be in the list, as the index is not checked.
    request.order = working.at(working.indexOf(order.id));
    request.price = order.orderPrice;
    request.customNo = customNo;
    // Recorded before the request leaves, so the rest of the same walk already meets it in
    // firingPairs.holds. firingEnded undoes both records.
    firingPairs.add(order);
    autoStopFirings.fired(order);
    if (order.isStopLossProfit != 0 && order.needCancelOrder) {
        const std::optional<TraderData> data = services.traderData().findTraderDataByID(account);
        // An account without trader data gives an empty order list. With no keys to cancel, the
        // order joins the others in readyToSend.
        const QSet<QString> keys = PriceCondFiringPlanner::ordersToCancel(
            order, account, data ? data->orders : QList<LOCOrderModel>(), services.ownedElsewhere);
        if (!keys.isEmpty()) {
            cancelFirst.start(request, keys);
            return;
        }
    }
    readyToSend.append(request);
}

void LocalPriceCondOrderManager::ownThreadFinishing()
{
    cancelFirst.endWaits();
    // Through this thread's connection, before it goes.
    firing.threadEnding();
}

void LocalPriceCondOrderManager::slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order,
                                                          OrderModelChangeType changeType)
{
    // The order's status decides, not the kind of change: a cancel wait hears of an order only
    // once it has stopped working, while the firing step hears of each update.
    Q_UNUSED(changeType)
    if (!isWorking(order.status))
        cancelFirst.settledForKey(tradeId, order);
    firing.report(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order)
{
    // Unlike in slotLOCTraderOrderUpdate, the status is not asked: the report of a cancel settles
    // the key by itself.
    cancelFirst.settledForKey(tradeId, order);
    firing.report(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId,
                                                         QString errorMsg, LOCOrderModel order)
{
    // Both types answer a cancel request, so the wait for that key is told of the refusal. Other
    // errors, such as a refused insertion, reach the firing step alone.
    if (errType == LOCRtnErrOrderType_RspOrderAction || errType == LOCRtnErrOrderType_ErrRtnOrderAction)
        cancelFirst.cancelRefused(tradeId, order.orderKey, errorId);
    firing.report(tradeId, order, SentOrderOutcome::ofError(errType, errorId, errorMsg, order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders)
{
    firing.settleFromList(tradeId, orders);
}

void LocalPriceCondOrderManager::firingAccepted(const LocalPriceCondOrderModel &order)
{
    const int id = order.id;
    emit signalStatePriceCondOrder(id, LocalCondOrderState_Triggered, QString());
    notes.clearMemo(id);
    // The order may have left the working list already; its row is told all the same.
    const int index = working.indexOf(id);
    if (index >= 0)
        takeOut(index);
}

void LocalPriceCondOrderManager::firingNotSent(const LocalPriceCondOrderModel &order, const QString &why)
{
    // A superseded order is dropped here and must not be shown as Normal again afterwards.
    if (dropSuperseded(order, why))
        return;
    notes.show(order.id, LocalCondOrderState_Normal, why);
}

void LocalPriceCondOrderManager::firingTaken(const LocalPriceCondOrderModel &order)
{
    const int index = working.otherHalfOf(order);
    if (index < 0)
        return;
    // A copy, because remove may take the row out of the list while the text below still reads it.
    const LocalPriceCondOrderModel other = working.at(index);
    qDebug() << "删除关联的其他条件单:" << other.id;
    // At once, before a quote may find the other half free, and whether or
    // not the database takes the write: the position it guarded is being
    // closed.
    remove(other.id, order.id);
    // With order 7 accepted and 8 its other half, %1 is 8, the one removed, and %3 is 7.
    const QString text = QStringLiteral("价格条件单ID:%1 合约：%2 已删除：同一止损止盈对中关联的条件单ID:%3已被柜台接受")
                             .arg(other.id)
                             .arg(other.instrumentId)
                             .arg(order.id);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
}

void LocalPriceCondOrderManager::firingUnknowable(const LocalPriceCondOrderModel &order)
{
    // The stop may have closed the position: the other half waits for the
    // trader, before a quote may find it free.
    const int index = working.otherHalfOf(order);
    if (index >= 0)
        firing.holdOtherHalf(working.at(index), order.id);
}

bool LocalPriceCondOrderManager::deleteNotedHalf(const LocalPriceCondOrderModel &order, int partnerId)
{
    // partnerId stands where firingTaken passes the accepted order's id; here the caller gets the
    // result of the removal.
    return remove(order.id, partnerId);
}

bool LocalPriceCondOrderManager::firingSuperseded(const LocalPriceCondOrderModel &order, const QString &why)
{
    return dropSuperseded(order, why);
}

void LocalPriceCondOrderManager::firingReturned(const LocalPriceCondOrderModel &order, const QString &memo)
{
    const int id = order.id;
    const int index = working.indexOf(id);
    if (index < 0) {
        // Back in the list as a whole, its instrument must be registered again; the other branch
        // leaves the instrument as it was.
        working.append(order);
        registration.update(QString(), order.instrumentId);
    } else {
        // Only the state is taken over: the other figures of the row in the list stand.
        working.setState(index, order.condOrderState);
    }
    notes.show(id, order.condOrderState, memo);
}

void LocalPriceCondOrderManager::firingEnded(const LocalPriceCondOrderModel &order)
{
    // Without this release the quote walk would go on skipping what firingPairs holds for the
    // order.
    firingPairs.release(order);
    autoStopFirings.ended(order.id);
}

bool LocalPriceCondOrderManager::inFlight(int id) const
{
    // A firing passes through two holders: cancelFirst while its cancels are awaited, then the
    // firing step. A request still in readyToSend has been handed to neither; during the walk
    // firingPairs stands in for them.
    return cancelFirst.holds(id) || firing.inFlight(id);
}
