/*
 * Keeps one wait per custom number, from start until endWait takes it out of m_waiting and m_ids.
 * Reports and refusals reach a wait by order key, the timer by custom number. The wait ends in
 * release, which hands the request to ready, or in holdFor, which hands it to hold. It is removed
 * before either callback runs, so a late answer finds no entry and the stop is handed on once.
 * endWaits belongs on the engine's thread, before the object goes.
 */
#include "localCondOrder/manager/PriceCondCancelFirst.h"

#include "localCondOrder/manager/CondOrderFiringTraits.h"
#include "manager/trade/CancelRefusal.h"
#include "model/LOCRtnErrOrderType.h"
#include "util/LogManager.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <easylogging++.h>

PriceCondCancelFirst::PriceCondCancelFirst(Setup setup)
    : m_setup(std::move(setup))
{
}

void PriceCondCancelFirst::start(const Request &request, const QSet<QString> &keys)
{
    const int customNo = request.customNo;
    for (const QString &key : keys) {
        LOG(INFO) << QStringLiteral("价格条件单触发时，发现相同方向委托，需要撤单，合约：%1 自定义号：%2 订单号：%3")
                         .arg(request.order.instrumentId)
                         .arg(customNo)
                         .arg(key);
    }
    Waiting &waiting = m_waiting[customNo];
    waiting.request = request;
    waiting.cancelsOpen = keys;
    m_ids.insert(request.order.id);
    waiting.timer = new QTimer(m_setup.timerOwner);
    waiting.timer->setSingleShot(true);
    QObject::connect(waiting.timer, &QTimer::timeout, waiting.timer, [this, customNo] {
        // Looked up by number, as the entry may have left m_waiting by now; a reference kept from
        // start could dangle.
        const auto it = m_waiting.constFind(customNo);
        if (it == m_waiting.cend())
            return;
        // The order list asked after an "order not found" has not told yet.
        if (!it->notFound.isEmpty()) {
            holdFor(customNo, it->notFound.values());
            return;
        }
        LOG(INFO) << QStringLiteral("价格条件单触发时，等待撤单结果超时，自定义号：%1 继续报单").arg(customNo);
        release(customNo);
    });
    waiting.timer->start(m_setup.waitMs);
    // A refused cancel settles its part of the wait; one that went through
    // settles it with the order's report.
    for (const QString &key : keys) {
        (*m_setup.cancel)(request.order.accountId, key,
                          CancelRefusal::reportTo(request.order.accountName,
                                                  [this, post = m_setup.post, customNo, key](const QString &refusal) {
                                                      // Posted rather than run here, so that the wait is
                                                      // touched as a task of the engine, not inside the
                                                      // cancel's own callback.
                                                      post([this, customNo, key, refusal] {
                                                          LogManager::instance()->addLog(LogLevelError, refusal);
                                                          settled(customNo, key);
                                                      });
                                                  }));
    }
}

QList<int> PriceCondCancelFirst::waitsFor(const QString &tradeId, const QString &orderKey) const
{
    // Collected first, as the callers settle or hold while they walk the result, which erases
    // entries from m_waiting. Two stops waiting for the same order are both found.
    QList<int> found;
    for (const Waiting &waiting : qAsConst(m_waiting)) {
        if (waiting.request.order.accountId == tradeId && waiting.cancelsOpen.contains(orderKey))
            found.append(waiting.request.customNo);
    }
    return found;
}

void PriceCondCancelFirst::settledForKey(const QString &tradeId, const LOCOrderModel &order)
{
    for (int customNo : waitsFor(tradeId, order.orderKey)) {
        if (order.endInferred)
            holdFor(customNo, {order.orderKey});
        else
            settled(customNo, order.orderKey);
    }
}

void PriceCondCancelFirst::cancelRefused(const QString &tradeId, const QString &orderKey, int errorId)
{
    for (int customNo : waitsFor(tradeId, orderKey)) {
        // The key stays in cancelsOpen, so the wait goes on: a later report of the order settles
        // it, or the timer finds it here and holds the stop.
        if (errorId == LOCCancelOrderNotFound)
            m_waiting[customNo].notFound.insert(orderKey);
        else
            settled(customNo, orderKey);
    }
}

void PriceCondCancelFirst::settled(int customNo, const QString &orderKey)
{
    auto it = m_waiting.find(customNo);
    if (it == m_waiting.end())
        return;
    // With cancels A and B open, settling A leaves B and the wait goes on; settling B empties the
    // set and releases the stop. A key already settled changes nothing.
    it->cancelsOpen.remove(orderKey);
    it->notFound.remove(orderKey);
    if (it->cancelsOpen.isEmpty())
        release(customNo);
}

void PriceCondCancelFirst::release(int customNo)
{
    if (!m_waiting.contains(customNo))
        return;
    // endWait completes before ready is called, so a ready that leads back here meets no entry for
    // this number.
    m_setup.ready(endWait(customNo));
}

void PriceCondCancelFirst::holdFor(int customNo, const QStringList &orderKeys)
{
    if (!m_waiting.contains(customNo))
        return;
    const Request request = endWait(customNo);
    const QString orders = orderKeys.join(QStringLiteral("、"));
    const QString text =
        QStringLiteral("%1ID:%2 合约：%3 触发时撤销同方向委托（订单号：%4）未获柜台确认：柜台的报单列表中已无此委托或尚未告知，"
                       "未见柜台撤单，可能仍在市场中；为免重复平仓，条件单未报出，已暂停，请核对账户委托后再决定是否启动")
            .arg(CondOrderFiringTraits<LocalPriceCondOrderModel>::engineName())
            .arg(request.order.id)
            .arg(request.order.instrumentId, orders);
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
    m_setup.hold(request, QStringLiteral("撤销同方向委托未获柜台确认，原委托可能仍在市场中，未报出，已暂停：请核对账户委托"));
}

PriceCondCancelFirst::Request PriceCondCancelFirst::endWait(int customNo)
{
    // The caller has checked that the wait exists; the iterator is used without a test.
    auto it = m_waiting.find(customNo);
    endTimer(*it);
    // Copied out, as erase destroys the entry that holds it.
    const Request request = it->request;
    m_ids.remove(request.order.id);
    m_waiting.erase(it);
    return request;
}

void PriceCondCancelFirst::endTimer(Waiting &waiting)
{
    if (!waiting.timer)
        return;
    // Stopped at once; deleted later, as its own timeout may be what ends it.
    waiting.timer->stop();
    waiting.timer->deleteLater();
    waiting.timer = nullptr;
}

void PriceCondCancelFirst::endWaits()
{
    // A wait still running belongs to the engine's thread: it ends there,
    // not on the thread that deletes the engine.
    for (Waiting &waiting : m_waiting) {
        // The entries stay in the map without a timer; neither ready nor hold is called for them
        // here.
        delete waiting.timer;
        waiting.timer = nullptr;
    }
}
