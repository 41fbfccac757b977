#include "localCondOrder/manager/CondOrderFiringStep.h"

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "model/PriceText.h"
#include "util/LogManager.h"
#include "util/PopupManage.h"

#include <easylogging++.h>

template <class Order>
CondOrderFiringStep<Order>::CondOrderFiringStep(Setup setup, Owner &owner)
    : m_setup(std::move(setup))
    , m_owner(owner)
    , m_journal(m_setup.store)
{
}

template <class Order>
bool CondOrderFiringStep<Order>::sendsUnmarked(LOCTradeOffsetType offset)
{
    return offset != LOCTradeOffsetType_Open;
}

template <class Order>
QString CondOrderFiringStep<Order>::sentText(const QString &engineName, int customNo, const Order &order,
                                             double price)
{
    return QStringLiteral("%1报单：%2 ; %3 %4 %5 %6 %7 手")
        .arg(engineName)
        .arg(customNo)
        .arg(order.instrumentId)
        .arg(PriceText::of(order.instrumentId, price))
        .arg(order.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"))
        .arg(order.offset == LOCTradeOffsetType_Open ? QStringLiteral("开仓") : QStringLiteral("平仓"))
        .arg(order.orderCount);
}

template <class Order>
typename CondOrderFiringStep<Order>::OrderInsert CondOrderFiringStep<Order>::forwardTo(const OrderInsert *insert)
{
    return [insert](const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction,
                    LOCTradeOffsetType offset, double price, int volume, int orderRef,
                    LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge, LOCTradeCommandCallback callback) {
        (*insert)(tradeId, instrumentId, direction, offset, price, volume, orderRef, priceType, hedge,
                  std::move(callback));
    };
}

template <class Order>
Order CondOrderFiringStep<Order>::marked(const Request &request) const
{
    Order row = request.order;
    row.orderPrice = request.price;
    row.condOrderState = LocalCondOrderState_Triggered;
    row.firingRef = request.customNo;
    row.firingDay = m_setup.brokerDay(row.accountId);
    return row;
}

template <class Order>
void CondOrderFiringStep<Order>::fire(const QVector<Request> &requests)
{
    Rows marks;
    marks.reserve(requests.size());
    for (const Request &request : requests)
        marks.append(marked(request));
    // Stored before the requests go out: an exit while they are on their
    // way leaves triggered orders the next start settles, never one that
    // fires a second time. The settled rows kept so far go first.
    const Rows unstored = m_journal.write(marks);
    reportUnstored(unstored);
    const bool stored = unstored.isEmpty();
    for (int i = 0; i < requests.size(); ++i) {
        if (stored || sendsUnmarked(requests.at(i).order.offset))
            send(requests.at(i), marks.at(i).firingDay, stored);
        else
            holdBack(requests.at(i));
    }
}

template <class Order>
void CondOrderFiringStep<Order>::send(const Request &request, int firingDay, bool stored)
{
    Firing firing;
    firing.order = request.order;
    firing.order.firingDay = firingDay;
    firing.price = request.price;
    firing.customNo = request.customNo;
    track(firing, false);
    const Order &order = firing.order;
    const QString text = sentText(m_setup.engineName, request.customNo, order, request.price);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
    if (stored) {
        m_heldBackTold.remove(order.id);
    } else {
        tell(QStringLiteral("%1ID:%2 合约：%3 的触发状态未能写入本地数据库，平仓单照常报出以免止损落空；"
                            "若程序在报单结果返回前退出，重启后该单可能再次触发，请核对账户委托")
                 .arg(m_setup.engineName)
                 .arg(order.id)
                 .arg(order.instrumentId));
    }
    const int customNo = request.customNo;
    m_setup.insert(order.accountId, order.instrumentId, order.direction, order.offset, request.price,
                   order.orderCount, customNo, LOCTradeOrderPriceType_LimitPrice, order.hedgeType,
                   [this, post = m_setup.post, customNo](LOCTradeCommandBase *command) {
                       const int result = command ? command->result : 0;
                       post([this, customNo, result] { answered(customNo, result); });
                   });
}

template <class Order>
void CondOrderFiringStep<Order>::holdBack(const Request &request)
{
    const Order &order = request.order;
    const QString text = QStringLiteral("%1ID:%2 合约：%3 的触发状态未能写入本地数据库，开仓单暂不报出以免重复开仓，"
                                        "条件单继续%4")
                             .arg(m_setup.engineName)
                             .arg(order.id)
                             .arg(order.instrumentId, m_setup.workingWord);
    if (m_heldBackTold.contains(order.id)) {
        LOG(ERROR) << text;
    } else {
        m_heldBackTold.insert(order.id);
        tell(text);
    }
    m_owner.firingNotSent(order, text);
    m_owner.firingEnded(order);
}

template <class Order>
void CondOrderFiringStep<Order>::track(const Firing &firing, bool stored)
{
    const Order &order = firing.order;
    m_tracker.track({order.accountId, firing.customNo, order.direction, order.offset}, order.firingDay, stored);
    m_firings.insert(firing.customNo, firing);
    m_ids.insert(order.id, firing.customNo);
}

template <class Order>
void CondOrderFiringStep<Order>::loadStored(const Order &order)
{
    Firing firing;
    firing.order = order;
    firing.order.condOrderState = LocalCondOrderState_Normal;
    firing.price = order.orderPrice;
    firing.customNo = order.firingRef;
    firing.stage = Firing::Accepted;
    LOG(INFO) << QStringLiteral("%1ID:%2 合约：%3 上次退出时报单%4尚未确认，等待账户委托确认")
                     .arg(m_setup.engineName)
                     .arg(order.id)
                     .arg(order.instrumentId)
                     .arg(order.firingRef);
    track(firing, true);
}

template <class Order>
void CondOrderFiringStep<Order>::answered(int customNo, int result)
{
    auto it = m_firings.find(customNo);
    if (it == m_firings.end() || it->stage != Firing::Sent)
        return;
    if (result != 0) {
        // Refused: the order keeps working, so a protection is never lost.
        const QString text = QStringLiteral("%1被触发时，下单时返回了服务器端错误，%2")
                                 .arg(m_setup.engineName, tradeCommandResultText(result));
        LOG(ERROR) << text;
        LogManager::instance()->addLog(LogLevelError, text);
        const Firing firing = *it;
        settle(firing, LocalCondOrderState_Normal);
        m_owner.firingNotSent(firing.order, text);
        m_owner.firingEnded(firing.order);
        return;
    }
    it->stage = Firing::Accepted;
    const Order order = it->order;
    const SentOrderOutcome early = m_tracker.accepted(customNo);
    // Refused already: the order never shows triggered.
    if (early.outcome != SentOrderOutcome::Rejected)
        m_owner.firingAccepted(order);
    apply(customNo, early);
}

template <class Order>
void CondOrderFiringStep<Order>::report(const QString &tradeId, const LOCOrderModel &order,
                                        const SentOrderOutcome &outcome)
{
    if (const auto settled = m_tracker.report(tradeId, order, outcome))
        apply(settled->first, settled->second);
}

template <class Order>
void CondOrderFiringStep<Order>::settleFromList(const QString &tradeId, const QList<LOCOrderModel> &list)
{
    const int day = m_setup.brokerDay(tradeId);
    const QList<QPair<int, SentOrderOutcome>> settled = m_tracker.settle(tradeId, list, day);
    for (const auto &entry : settled)
        apply(entry.first, entry.second);
}

template <class Order>
void CondOrderFiringStep<Order>::apply(int customNo, const SentOrderOutcome &outcome)
{
    auto it = m_firings.find(customNo);
    if (it == m_firings.end() || it->stage != Firing::Accepted)
        return;
    const Firing firing = *it;
    const Order &order = firing.order;
    switch (outcome.outcome) {
    case SentOrderOutcome::Accepted:
        settle(firing, LocalCondOrderState_Triggered);
        m_refusals.forget(order.id);
        m_owner.firingTaken(order);
        m_owner.firingEnded(order);
        break;
    case SentOrderOutcome::Rejected:
    case SentOrderOutcome::Missing:
        returnToWork(firing, outcome);
        break;
    case SentOrderOutcome::Unknowable:
        // The request may have gone out: the order is not sent again.
        settle(firing, LocalCondOrderState_Triggered);
        tell(QStringLiteral("%1上次报单的结果无法确认，条件单按已触发处理，请检查账户委托：ID:%2 合约：%3")
                 .arg(m_setup.engineName)
                 .arg(order.id)
                 .arg(order.instrumentId));
        m_owner.firingEnded(order);
        break;
    case SentOrderOutcome::Pending:
        break;
    }
}

template <class Order>
void CondOrderFiringStep<Order>::settle(const Firing &firing, LocalCondOrderState state)
{
    Order row = firing.order;
    row.condOrderState = state;
    if (state == LocalCondOrderState_Triggered)
        row.orderPrice = firing.price;
    row.firingRef = 0;
    row.firingDay = 0;
    // Stored once the reports already handed over are handled, together
    // with the rows they settle in turn.
    if (m_journal.keep(row))
        m_setup.post([this] { storeSettled(); });
    m_ids.remove(firing.order.id);
    m_firings.remove(firing.customNo);
    m_tracker.forget(firing.customNo);
}

template <class Order>
void CondOrderFiringStep<Order>::returnToWork(const Firing &firing, const SentOrderOutcome &outcome)
{
    const Order &fired = firing.order;
    // Absent from the account's orders of today, all of which are listed:
    // it never reached the broker.
    const bool missing = outcome.outcome == SentOrderOutcome::Missing;
    const QString what = missing ? QStringLiteral("报单未到达交易柜台") : QStringLiteral("报单被拒绝");
    QString why = QStringLiteral("%1%2，条件单恢复为%3：ID:%4 合约：%5")
                      .arg(m_setup.engineName, what, m_setup.workingWord)
                      .arg(fired.id)
                      .arg(fired.instrumentId);
    QString memo = what;
    if (!missing) {
        why += QStringLiteral(" 原因：%1").arg(outcome.reason);
        memo += QStringLiteral("：%1").arg(outcome.reason);
    }
    const CondOrderRefusals::Verdict verdict =
        m_refusals.note(fired.id, fired.instrumentId, outcome, m_setup.engineName, why, memo);
    settle(firing, verdict.state);
    Order order = fired;
    order.condOrderState = verdict.state;
    order.firingRef = 0;
    order.firingDay = 0;
    m_owner.firingReturned(order, verdict.memo);
    m_owner.firingEnded(order);
    tell(verdict.told);
}

template <class Order>
void CondOrderFiringStep<Order>::storeSettled()
{
    reportUnstored(m_journal.flush());
}

template <class Order>
void CondOrderFiringStep<Order>::reportUnstored(const Rows &rows)
{
    for (const Order &order : rows) {
        LOG(ERROR) << QStringLiteral("合约：%1,因触发引起的修改ID为%2的%3状态时出错...")
                          .arg(order.instrumentId)
                          .arg(order.id)
                          .arg(m_setup.engineName);
    }
}

template <class Order>
void CondOrderFiringStep<Order>::tell(const QString &text) const
{
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
    emit PopupManage::instance()->ShowInfomation(m_setup.engineName, text);
}

template class CondOrderFiringStep<LocalPriceCondOrderModel>;
template class CondOrderFiringStep<LocalTimeCondOrderModel>;
