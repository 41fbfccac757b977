#include "manager/market/MarketExchangeManager.h"

#include "util/ExitOrder.h"

#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <easylogging++.h>

#include <atomic>

namespace {
std::atomic<MarketExchangeManager *> g_marketExchangeManager{nullptr};

QMutex &creationMutex()
{
    static QMutex mutex;
    return mutex;
}
} // namespace

MarketExchangeManager *MarketExchangeManager::instance()
{
    MarketExchangeManager *manager = g_marketExchangeManager.load(std::memory_order_acquire);
    if (manager)
        return manager;
    QMutexLocker lock(&creationMutex());
    manager = g_marketExchangeManager.load(std::memory_order_acquire);
    if (!manager) {
        manager = new MarketExchangeManager();
        g_marketExchangeManager.store(manager, std::memory_order_release);
        ExitOrder::registerTeardown(ExitOrder::MarketExchangeManagerPlace,
                                    &MarketExchangeManager::releaseInstance);
    }
    return manager;
}

void MarketExchangeManager::releaseInstance()
{
    QMutexLocker lock(&creationMutex());
    delete g_marketExchangeManager.exchange(nullptr, std::memory_order_acq_rel);
}

void MarketExchangeManager::setExchanges(const QList<ExchangeModel> &exchanges)
{
    {
        QWriteLocker lock(&m_lock);
        for (const ExchangeModel &exchange : exchanges) {
            if (exchange.code.isEmpty()) {
                LOG(ERROR) << QString("交易所代码为空，忽略该交易所：名称[%1]").arg(exchange.name);
                continue;
            }
            m_exchanges.insert(exchange.code, exchange);
        }
    }
    emit exchangeSettingFinished();
}

QMap<QString, ExchangeModel> MarketExchangeManager::exchanges() const
{
    QReadLocker lock(&m_lock);
    return m_exchanges;
}
