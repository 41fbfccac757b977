/*
 * Caches margin and commission entries per account and fills them from asynchronous queries. plan
 * compares the selected accounts with the cache and changes nothing; request then stores the new
 * entries and sends their queries. An answer updates its entry in the shared State and runs the
 * matching change callback. The lookups return only entries in the Loaded state, so a query still
 * under way reads as no rate.
 */
#include "form/trade/OrderEntryRateCache.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "manager/trade/TraderDataManager.h"

// Kept apart from the cache object so that a query's callback can reach the lists and the change
// callbacks without capturing the cache itself.
struct OrderEntryRateCache::State
{
    QList<MarginRateCacheItem> margins;
    QList<CommissionRateCacheItem> commissions;
    std::function<void()> marginsChanged;
    std::function<void()> commissionsChanged;
};

OrderEntryRateCache::OrderEntryRateCache(LOCTradeProcessManager *engine, std::function<void()> marginsChanged,
                                         std::function<void()> commissionsChanged)
    : m_engine(engine)
    , m_state(std::make_shared<State>())
{
    m_state->marginsChanged = std::move(marginsChanged);
    m_state->commissionsChanged = std::move(commissionsChanged);
}

OrderEntryRateCache::~OrderEntryRateCache() = default;

RateRequestPlanner::Plan OrderEntryRateCache::plan(const InstrumentModel &instrument, TraderDataManager &traders,
                                                   const QStringList &accountKeys) const
{
    QList<RateRequestPlanner::Account> accounts;
    for (const QString &key : accountKeys) {
        const TraderDataManager::TraderData *account = traders.getAccount(key);
        if (!account)
            continue;
        RateRequestPlanner::Account entry;
        entry.key = key;
        entry.normal = account->status == TraderStatus_Normal;
        entry.outer = account->outer != 0;
        // The exchange rate is looked up only for an account in normal status; any other keeps the
        // planner's default.
        if (entry.normal)
            entry.exchangeRate = account->getExchangeRate(instrument.instrumentID);
        accounts.append(entry);
    }
    // The cached lists go in whole, entries still waiting for their answer included.
    return RateRequestPlanner::plan(instrument, accounts, m_state->margins, m_state->commissions);
}

void OrderEntryRateCache::request(const RateRequestPlanner::Plan &plan, const QStringList &accountKeys)
{
    // The outer loop over the accounts sets the sending order: with one margin and one commission
    // each, keys A and B give margin A, commission A, margin B, commission B. An entry whose
    // account is not among the keys is neither cached nor asked. The keys must not repeat, as each
    // occurrence would send its queries again.
    for (const QString &key : accountKeys) {
        for (const MarginRateCacheItem &item : plan.margins) {
            if (item.accountKey == key)
                requestMargin(item);
        }
        for (const CommissionRateCacheItem &item : plan.commissions) {
            if (item.accountKey == key)
                requestCommission(item);
        }
    }
}

const QList<MarginRateCacheItem> &OrderEntryRateCache::margins() const
{
    return m_state->margins;
}

const QList<CommissionRateCacheItem> &OrderEntryRateCache::commissions() const
{
    return m_state->commissions;
}

// The result points into the cached list, so use it at once and do not keep it across request or
// clearMargins.
const MarginRateCacheItem *OrderEntryRateCache::loadedMargin(const QString &accountKey, const QString &productId,
                                                             LOCTradeHedgeType hedge) const
{
    for (const MarginRateCacheItem &item : m_state->margins) {
        if (item.accountKey == accountKey && item.productId == productId && item.hedge == hedge
            && item.state == MarginRateCacheItem::Loaded)
            return &item;
    }
    return nullptr;
}

// Account and hedge type play no part. The first loaded entry in request order wins: while account
// A's entry waits and B's is loaded, B's is returned, and A's takes over once it loads.
const MarginRateCacheItem *OrderEntryRateCache::productMargin(const QString &productId) const
{
    for (const MarginRateCacheItem &item : m_state->margins) {
        if (item.productId == productId && item.state == MarginRateCacheItem::Loaded)
            return &item;
    }
    return nullptr;
}

const CommissionRateCacheItem *OrderEntryRateCache::instrumentCommission(const QString &instrumentId) const
{
    for (const CommissionRateCacheItem &item : m_state->commissions) {
        if (item.instrumentId == instrumentId && item.state == CommissionRateCacheItem::Loaded)
            return &item;
    }
    return nullptr;
}

// Commissions stay. The change callback does not run, and a query already sent will still be
// applied to whatever the list holds when its answer comes.
void OrderEntryRateCache::clearMargins()
{
    m_state->margins.clear();
}

void OrderEntryRateCache::requestMargin(const MarginRateCacheItem &item)
{
    // Stored before the query goes out, so that the answer has an entry to fill and the next plan
    // sees this one.
    m_state->margins.append(item);
    // A shared pointer here would keep the state, and the owner's callbacks in it, alive until the
    // answer came. The key and product are copied because item is only a reference.
    const std::weak_ptr<State> weak = m_state;
    const QString key = item.accountKey;
    const QString productId = item.productId;
    // The query names one instrument, but the answer is filed under account and product, which is
    // how the lookups find it.
    m_engine->reqQryInstrumentMarginRate(
        key, item.instrumentId, item.hedge, [weak, key, productId](LOCTradeCommandBase *command) {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            auto *query = dynamic_cast<LOCTradeCommandReqQryInstrumentMarginRate *>(command);
            // The order matters: each test guards the pointer that the next one follows.
            const bool answered = query && query->result == 0 && query->response && query->response->errorId == 0;
            // A failed query is passed on as null, and the change callback runs only if
            // applyMargin reports true.
            if (RateRequestPlanner::applyMargin(state->margins, key, productId,
                                                answered ? &query->response->marginRate : nullptr))
                state->marginsChanged();
        });
}

void OrderEntryRateCache::requestCommission(const CommissionRateCacheItem &item)
{
    // Same steps as for a margin, except that the entry is filed under the instrument, not its
    // product.
    m_state->commissions.append(item);
    const std::weak_ptr<State> weak = m_state;
    const QString key = item.accountKey;
    const QString id = item.instrumentId;
    m_engine->reqQryInstrumentCommissionRate(key, id, [weak, key, id](LOCTradeCommandBase *command) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        auto *query = dynamic_cast<LOCTradeCommandReqQryInstrumentCommissionRate *>(command);
        const bool answered = query && query->result == 0 && query->response && query->response->errorId == 0;
        if (RateRequestPlanner::applyCommission(state->commissions, key, id,
                                                answered ? &query->response->commissionRate : nullptr))
            state->commissionsChanged();
    });
}
