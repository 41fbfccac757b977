#pragma once

#include "model/ExchangeModel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <shared_mutex>

// The process-wide table of exchanges of both markets, keyed by exchange code.
//
// Threads: setExchanges runs on the market-data manager's thread and emits
// exchangeSettingFinished there; the order-entry and trading views read the
// table on the GUI thread. The table is guarded by the manager's read-write
// lock; readers get an implicitly shared copy.
class MarketExchangeManager : public QObject
{
    Q_OBJECT

public:
    // Tests build their own tables; the client uses instance().
    MarketExchangeManager() = default;

    // Created on first use; the exit-time teardown deletes it.
    static MarketExchangeManager *instance();

    // Stores every exchange under its code (an exchange already held is
    // overwritten); nothing is removed.
    void setExchanges(const QList<ExchangeModel> &exchanges);

    // Snapshot of the table, keyed by code.
    QMap<QString, ExchangeModel> exchanges() const;
    // The exchanges of one market, in code order.
    QList<ExchangeModel> getExchanges(bool outer) const;

signals:
    // Once per setExchanges call, also for an empty list.
    void exchangeSettingFinished();

private:
    mutable std::shared_mutex m_lock;
    QMap<QString, ExchangeModel> m_exchanges;
};
