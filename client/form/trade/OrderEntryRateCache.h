#pragma once

#include "form/trade/CommissionRateCacheItem.h"
#include "form/trade/MarginRateCacheItem.h"
#include "form/trade/RateRequestPlanner.h"
#include "model/LOCTradeHedgeType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LOCTradeProcessManager;
class TraderDataManager;

// The margin and commission rates the standard order entry estimates from:
// what the selected accounts' brokers answered, and the queries that fill
// the entries RateRequestPlanner adds. GUI thread: the trade engine calls
// the answers back there, and an answer arriving after the cache is gone is
// dropped.
class OrderEntryRateCache
{
public:
    // marginsChanged and commissionsChanged run when an answer filled an entry.
    OrderEntryRateCache(LOCTradeProcessManager *engine, std::function<void()> marginsChanged,
                        std::function<void()> commissionsChanged);
    ~OrderEntryRateCache();

    // What the accounts of those keys (the selected ones, in their order)
    // still lack for the instrument; an unknown key is passed over.
    RateRequestPlanner::Plan plan(const InstrumentModel &instrument, TraderDataManager &traders,
                                  const QStringList &accountKeys) const;
    // Caches the plan's new entries and asks their brokers, account by
    // account and margin first, as the trade engine paces them.
    void request(const RateRequestPlanner::Plan &plan, const QStringList &accountKeys);

    const QList<MarginRateCacheItem> &margins() const;
    const QList<CommissionRateCacheItem> &commissions() const;
    // The answered margin entry of that account, product and hedge; null when none.
    const MarginRateCacheItem *loadedMargin(const QString &accountKey, const QString &productId,
                                            LOCTradeHedgeType hedge) const;
    // The first answered entry of the product (margin) or the instrument
    // (commission), which the estimates are shown from; null before one.
    const MarginRateCacheItem *productMargin(const QString &productId) const;
    const CommissionRateCacheItem *instrumentCommission(const QString &instrumentId) const;
    // Forgets the margins: they are asked again on the next quote.
    void clearMargins();

private:
    struct State;

    void requestMargin(const MarginRateCacheItem &item);
    void requestCommission(const CommissionRateCacheItem &item);

    LOCTradeProcessManager *m_engine = nullptr;
    // The engine's callbacks hold it weakly, so they outlive it harmlessly.
    std::shared_ptr<State> m_state;
};
