// The trade engine's events as TraderDataManager takes them in (GUI
// thread): order returns, refusals and cancels, fills, position changes, a
// new trading day and a queried statement.
#include "manager/trade/TraderDataIntake.h"

#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "manager/trade/TraderDataListeners.h"
#include "manager/trade/TraderDataRecords.h"

#include <easylogging++.h>

namespace {

using Types = TraderDataManagerTypes;
using Listener = ITraderDataSingleAccountListener;

} // namespace

// Mirrors one order report into the account's record and tells the listeners what became of it. An
// update must find its key in the record, while an add for a key already held is handled as an
// update. On an unknown change type, an unknown account or an update whose key is not held, the
// record stays as it was and no listener is called.
void TraderDataIntake::orderUpdate(const QString &tradeId, LOCOrderModel order, OrderModelChangeType changeType)
{
    if (changeType != ORDER_MODEL_CHANGE_TYPE_UPDATE && changeType != ORDER_MODEL_CHANGE_TYPE_ADD) {
        LOG(ERROR) << QStringLiteral("无法识别的local tradeunit ordermodel更新，ID:[%1], updateType:[%2]")
                          .arg(tradeId)
                          .arg(static_cast<int>(changeType));
        return;
    }
    TraderData *data = nullptr;
    // A copy filled under the lock and used after it, so the listeners get the order as this step
    // left it, even if the record's list changes while they run.
    LOCOrderModel changed;
    TraderDataRiskGuards::CountAlarms alarms;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在更新local tradeunit order时出现了错误，ID:[%1], updateType:[%2]")
                              .arg(tradeId)
                              .arg(static_cast<int>(changeType));
            return;
        }
        if (changeType == ORDER_MODEL_CHANGE_TYPE_UPDATE) {
            const int index = data->indexOfOrder(order.orderKey);
            // An update never creates an entry: listeners take it as news of an order they already
            // hold, so a key missing from the record is logged and dropped.
            if (index < 0) {
                LOG(ERROR) << QStringLiteral("未能找到对应的local tradeunit ordermodel，orderID:[%1]").arg(order.orderKey);
                return;
            }
            mirrorOrder(*data, index, order);
            // Read back from the list because the report was merged into the stored entry; the
            // listeners need that entry, not the bare report.
            changed = data->orders.at(index);
        } else if (const int refused = data->indexOfOrder(order.orderKey); refused >= 0) {
            // One entry a key: the broker returned an order it had refused
            // by an answer, which the record holds already.
            mirrorOrder(*data, refused, order);
            changed = data->orders.at(refused);
            // From here on the add counts as an update. Say the list holds keys A and B and an add
            // for B arrives: index 1 is mirrored, the list still has two entries and the listeners
            // get OrderChangeType_Update. Left as an add, a view that inserts a row on each add
            // would show B twice.
            changeType = ORDER_MODEL_CHANGE_TYPE_UPDATE;
        } else {
            // Stamped before it is stored, so that the record's entry and the copy given to the
            // listeners carry the same account fields.
            stamp(*data, order);
            data->appendOrder(order);
            changed = order;
        }
        // The check reads the record, so it has to come after the change and before the lock is
        // let go.
        alarms = m_guards.checkCountAlarm(*data);
    }
    m_guards.emitCountAlarms(alarms);
    const Types::OrderChangeType type =
        changeType == ORDER_MODEL_CHANGE_TYPE_UPDATE ? Types::OrderChangeType_Update : Types::OrderChangeType_Add;
    const QList<LOCOrderModel> list{changed};
    // The lambda captures locals by reference. That holds because notify makes its calls before it
    // returns; the lambda must not be kept or queued.
    m_listeners.notify([&](Listener *l) { l->orderChanged(data, list, type); });
}

// The error type decides how much the record takes. A returned order updates its stored entry,
// either insert refusal adds the order when its key is new, a failed order action changes nothing,
// and any other type is ignored. Only returned orders and insert refusals go on to the listeners,
// with source telling them which answer it was.
void TraderDataIntake::orderError(const QString &tradeId, LOCRtnErrOrderType errType, int errorId,
                                  const QString &errorMsg, const LOCOrderModel &order)
{
    TraderData *data = nullptr;
    TradeOrderErrorSourceType source = TradeOrderErrorSourceType_RtnOrder;
    // Starts as the engine's order. A returned order replaces it with the stored entry; an insert
    // refusal stamps it in place.
    LOCOrderModel reported = order;
    TraderDataRiskGuards::CountAlarms alarms;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在local tradeunit order error回调时出现了错误，ID:[%1], errorType:[%2]")
                              .arg(tradeId)
                              .arg(static_cast<int>(errType));
            return;
        }
        switch (errType) {
        case LOCRtnErrOrderType_RtnOrder: {
            const int index = data->indexOfOrder(order.orderKey);
            if (index < 0) {
                LOG(ERROR) << QStringLiteral("在local tradeunit order error回调时无法找到对应的order,orderid=[%1]")
                                  .arg(order.orderKey);
                return;
            }
            mirrorOrder(*data, index, order);
            reported = data->orders.at(index);
            alarms = m_guards.checkCountAlarm(*data);
            break;
        }
        case LOCRtnErrOrderType_RspOrderInsert:
        case LOCRtnErrOrderType_ErrRtnOrderInsert:
            source = errType == LOCRtnErrOrderType_RspOrderInsert ? TradeOrderErrorSourceType_RspOrderInsert
                                                                  : TradeOrderErrorSourceType_ErrRtnOrderInsert;
            // A broker may refuse with either answer alone, and the adapter
            // passes on only the first of the two: the refused order stands
            // in the account's list, under its account, whichever came.
            stamp(*data, reported);
            // When the key is held already, the list and the alarms are left alone, but the case
            // still ends in a break, not a return: the listeners hear the refusal with the order
            // as it came, stamped, rather than the stored entry.
            if (data->indexOfOrder(order.orderKey) < 0) {
                data->prependOrder(reported);
                alarms = m_guards.checkCountAlarm(*data);
            }
            break;
        case LOCRtnErrOrderType_RspOrderAction:
            // A refused action leaves the order itself as it was, so this case returns before the
            // listeners are reached.
            if (data->indexOfOrder(order.orderKey) >= 0)
                LOG(DEBUG) << QStringLiteral("在local tradeunit order error回调时找到了order,orderid=[%1]")
                                  .arg(order.orderKey);
            return;
        default:
            return;
        }
    }
    m_guards.emitCountAlarms(alarms);
    m_listeners.notify([&](Listener *l) { l->orderError(data, source, errorId, errorMsg, reported); });
}

// Takes the same path as an update of a held order, but the listeners hear it through their own
// orderAction call. A key that is not held is logged and dropped; nothing is added here.
void TraderDataIntake::orderAction(const QString &tradeId, const LOCOrderModel &order)
{
    TraderData *data = nullptr;
    LOCOrderModel merged;
    TraderDataRiskGuards::CountAlarms alarms;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在local tradeunit order cancel回调时出现了错误，ID:[%1]").arg(tradeId);
            return;
        }
        const int index = data->indexOfOrder(order.orderKey);
        if (index < 0) {
            LOG(ERROR) << QStringLiteral("在local tradeunit order action回调时无法找到对应的order,orderid=[%1]")
                              .arg(order.orderKey);
            return;
        }
        mirrorOrder(*data, index, order);
        merged = data->orders.at(index);
        alarms = m_guards.checkCountAlarm(*data);
    }
    m_guards.emitCountAlarms(alarms);
    m_listeners.notify([&](Listener *l) { l->orderAction(data, merged); });
}

// There is no update path for fills: each call for a known account stores the fill and announces
// it as an add, so a fill should arrive here once.
void TraderDataIntake::fill(const QString &tradeId, LOCTradeModel trade)
{
    TraderData *data = nullptr;
    TraderDataRiskGuards::CountAlarms alarms;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在local tradeunit trade回调时出现了错误，ID:[%1], tradeID:[%2]")
                              .arg(tradeId, trade.tradeIdOfFill);
            return;
        }
        stamp(*data, trade);
        data->prependFill(trade);
        alarms = m_guards.checkCountAlarm(*data);
    }
    // Every offset other than Open asks for the closing sound. Both signals go out after the lock
    // is released, because directly connected receivers run inside the emit.
    if (trade.offset == LOCTradeOffsetType_Open)
        emit openSoundRequested();
    else
        emit closeSoundRequested();
    m_guards.emitCountAlarms(alarms);
    const QList<LOCTradeModel> list{trade};
    m_listeners.notify([&](Listener *l) { l->tradeChanged(data, list, Types::TradeChangeType_Add); });
}

// The book is this method's own copy, so its rows can be stamped in place. Stamping and takeNewDay
// share one locked step: whoever takes the lock next finds the new day with its rows already
// stamped. Count alarms are not checked on this path.
void TraderDataIntake::tradingDayChanged(const QString &tradeId, const QString &tradingDay, LOCNewDayBook book)
{
    LOG(INFO) << QStringLiteral("收到slotLOCTraderTradingDayChanged. traderid[%1], tradingDay[%2]").arg(tradeId, tradingDay);
    TraderData *data = nullptr;
    QString accountName;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在更新local tradeunit交易日时出现了错误，ID为[%1]").arg(tradeId);
            return;
        }
        // Copied here because the notice is emitted after the lock is gone.
        accountName = data->account.accountName;
        for (LOCInvestorPositionModel &position : book.positions)
            PositionBook::stamp(position, ownerOf(*data));
        for (LOCOrderModel &order : book.orders)
            stamp(*data, order);
        for (LOCTradeModel &trade : book.trades)
            stamp(*data, trade);
        data->takeNewDay(tradingDay, book);
    }
    // The listeners come before the two signals; the record holds the new day by the time any of
    // them reads it.
    m_listeners.notify([&](Listener *l) { l->tradingDayChanged(data, tradingDay); });
    emit tradeNumChanged();
    emit tradingDayNotice(accountName, tradingDay);
}

void TraderDataIntake::newDayStatementToConfirm(const QString &tradeId, const QString &tradingDay)
{
    TraderData *data = nullptr;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
    }
    if (data)
        m_listeners.notify([&](Listener *l) { l->newDayStatementToConfirm(data, tradingDay); });
}

// The funds flag picks the one time that is written: true sets fundsNotCurrentSince, false sets
// positionsNotCurrentSince, and the other keeps its value. The figures themselves stay; the stored
// account is sent again so that its row can be redrawn.
void TraderDataIntake::figuresNotCurrent(const QString &tradeId, bool funds, const QDateTime &since)
{
    TraderData *data = nullptr;
    LOCTradingAccountModel stored;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data)
            return;
        (funds ? data->fundsNotCurrentSince : data->positionsNotCurrentSince) = since;
        stored = data->tradingAccount;
    }
    // The account's row shows it with its funds.
    m_listeners.notify([&](Listener *l) { l->tradingAccountChanged(data, stored, true); });
}

void TraderDataIntake::positionChanged(const QString &tradeId, const QList<LOCInvestorPositionModel> &positions,
                                       PositionModelChangeType changeType)
{
    TraderData *data = nullptr;
    std::optional<PositionBook::Change> change;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在更新local tradeunit position时出现了错误，ID为[%1]").arg(tradeId);
            return;
        }
        // A change a unit sent just before it stopped comes through the
        // queue after the stop's status, told on this thread, cleared the
        // account: it belongs to the session that ended.
        if (data->status == TraderStatus_Disconnected)
            return;
        // apply works on the record's own list and returns what is to be told. An empty result
        // means the listeners are not called; otherwise they get the rows and type it reports, not
        // the list that came in.
        change = PositionBook::apply(data->positions, positions, changeType, ownerOf(*data));
    }
    if (change)
        m_listeners.notify([&](Listener *l) { l->positionChanged(data, change->reported, change->type); });
}

// The statement is passed through without being stored; the record is looked up only to give the
// listeners its pointer.
void TraderDataIntake::settlementInfoQuery(const QString &tradeId, const LOCSettlementInfo &info)
{
    TraderData *data = nullptr;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在local tradeunit settlement query回调时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    m_listeners.notify([&](Listener *l) { l->settlementInfoQueried(data, info); });
}
