#include "localCondOrder/manager/PriceCondCancelFirst.h"

#include "manager/trade/CancelRefusal.h"
#include "util/LogManager.h"

#include <QObject>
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
                                                      post([this, customNo, key, refusal] {
                                                          LogManager::instance()->addLog(LogLevelError, refusal);
                                                          settled(customNo, key);
                                                      });
                                                  }));
    }
}

void PriceCondCancelFirst::settledForKey(const QString &tradeId, const QString &orderKey)
{
    QList<int> settledNos;
    for (const Waiting &waiting : qAsConst(m_waiting)) {
        if (waiting.request.order.accountId == tradeId && waiting.cancelsOpen.contains(orderKey))
            settledNos.append(waiting.request.customNo);
    }
    for (int customNo : settledNos)
        settled(customNo, orderKey);
}

void PriceCondCancelFirst::settled(int customNo, const QString &orderKey)
{
    auto it = m_waiting.find(customNo);
    if (it == m_waiting.end())
        return;
    it->cancelsOpen.remove(orderKey);
    if (it->cancelsOpen.isEmpty())
        release(customNo);
}

void PriceCondCancelFirst::release(int customNo)
{
    auto it = m_waiting.find(customNo);
    if (it == m_waiting.end())
        return;
    endTimer(*it);
    const Request request = it->request;
    m_ids.remove(request.order.id);
    m_waiting.erase(it);
    m_setup.ready(request);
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
        delete waiting.timer;
        waiting.timer = nullptr;
    }
}
