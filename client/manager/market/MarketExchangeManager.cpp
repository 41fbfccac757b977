/*
 * Merges exchange lists into one map under a read-write lock and signals after each merge, while
 * readers work on copies taken under that lock.
 */
#include "manager/market/MarketExchangeManager.h"

#include "util/SingletonHolder.h"

#include <easylogging++.h>

MarketExchangeManager *MarketExchangeManager::instance()
{
    return SingletonHolder<MarketExchangeManager>::get(ExitOrder::MarketExchangeManagerPlace);
}

void MarketExchangeManager::setExchanges(const QList<ExchangeModel> &exchanges)
{
    {
        // One lock spans the whole list, so a reader never sees it half merged.
        std::lock_guard<std::shared_mutex> lock(m_lock);
        for (const ExchangeModel &exchange : exchanges) {
            if (exchange.code.isEmpty()) {
                LOG(ERROR) << QString("交易所代码为空，忽略该交易所：名称[%1]").arg(exchange.name);
                continue;
            }
            m_exchanges.insert(exchange.code, exchange);
        }
    }
    // Emitted after the lock is released: a directly connected receiver that reads the table takes
    // the same lock, which is not recursive.
    emit exchangeSettingFinished();
}

QMap<QString, ExchangeModel> MarketExchangeManager::exchanges() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_exchanges;
}

QList<ExchangeModel> MarketExchangeManager::getExchanges(bool outer) const
{
    QList<ExchangeModel> list;
    for (const ExchangeModel &exchange : exchanges()) {
        if (exchange.outer == outer)
            list.append(exchange);
    }
    return list;
}
