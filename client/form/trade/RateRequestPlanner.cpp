/*
 * Compares the selected accounts with the two rate caches, builds entries for the rates that have
 * none yet, and later writes the answers into the matching entries. plan leaves the caches alone:
 * the caller has to add the returned entries to them before it plans again, or the same rates
 * would be planned twice. An entry counts as present whatever its state, so a waiting or failed
 * one isn't planned again while it stays in the cache. The apply methods look an entry up by the
 * same fields that plan compares.
 */
#include "form/trade/RateRequestPlanner.h"

#include "form/trade/OrderSubmissionPlanner.h"

#include <algorithm>

bool RateRequestPlanner::brokerLists(const InstrumentModel &instrument)
{
    return instrument.category != InstrumentModel::ContinuousMain
           && instrument.category != InstrumentModel::OtherProductClass;
}

bool RateRequestPlanner::asks(const InstrumentModel &instrument, bool accountNormal, bool accountOuter)
{
    return accountNormal && OrderSubmissionPlanner::tradesOnMarket(accountOuter, instrument.outer)
           && brokerLists(instrument);
}

RateRequestPlanner::Plan RateRequestPlanner::plan(const InstrumentModel &instrument, const QList<Account> &accounts,
                                                  const QList<MarginRateCacheItem> &margins,
                                                  const QList<CommissionRateCacheItem> &commissions)
{
    Plan plan;
    const QString id = instrument.instrumentID;
    const QString productId = instrument.productID;
    for (const Account &account : accounts) {
        if (!asks(instrument, account.normal, account.outer))
            continue;
        const QString &key = account.key;
        // Matches by product, not by contract: an account with a margin entry made for one
        // contract gets no second one for another contract of that product, but it still gets a
        // commission entry for that contract.
        const bool haveMargin = std::any_of(margins.cbegin(), margins.cend(), [&](const MarginRateCacheItem &item) {
            return item.accountKey == key && item.productId == productId && item.hedge == kHedge;
        });
        if (haveMargin) {
            // One account with an entry is enough, even if that entry is still waiting or has
            // failed. Other accounts can add to margins in the same pass, so the flag doesn't mean
            // that the list is empty.
            plan.marginKnown = true;
        } else {
            MarginRateCacheItem item;
            item.accountKey = key;
            // Records the contract that led to the entry; neither the lookup above nor applyMargin
            // compares it.
            item.instrumentId = id;
            item.productId = productId;
            item.hedge = kHedge;
            item.currencyId = account.exchangeRate.first;
            item.exchangeRate = account.exchangeRate.second;
            // The lookup sees only the caches passed in, not entries added here, so accounts must
            // hold each key once to avoid duplicates.
            plan.margins.append(item);
        }
        const bool haveCommission =
            std::any_of(commissions.cbegin(), commissions.cend(), [&](const CommissionRateCacheItem &item) {
                return item.accountKey == key && item.instrumentId == id;
            });
        if (haveCommission) {
            plan.commissionKnown = true;
        } else {
            CommissionRateCacheItem item;
            item.accountKey = key;
            item.instrumentId = id;
            item.exchangeRate = account.exchangeRate.second;
            plan.commissions.append(item);
        }
    }
    return plan;
}

bool RateRequestPlanner::applyMargin(QList<MarginRateCacheItem> &cache, const QString &key, const QString &productId,
                                     const LOCInstrumentMarginRateModel *rate)
{
    for (MarginRateCacheItem &item : cache) {
        // The first match takes the answer and ends the loop. The three fields are those plan
        // tests, so a planned entry is found again.
        if (item.accountKey != key || item.productId != productId || item.hedge != kHedge)
            continue;
        // Only the state changes on a failure; ratios already in the entry stay as they were.
        if (!rate) {
            item.state = MarginRateCacheItem::Failed;
            return false;
        }
        item.rate.longMarginRatioByMoney = rate->longMarginRatioByMoney;
        item.rate.longMarginRatioByVolume = rate->longMarginRatioByVolume;
        item.rate.shortMarginRatioByMoney = rate->shortMarginRatioByMoney;
        item.rate.shortMarginRatioByVolume = rate->shortMarginRatioByVolume;
        item.state = MarginRateCacheItem::Loaded;
        return true;
    }
    return false;
}

bool RateRequestPlanner::applyCommission(QList<CommissionRateCacheItem> &cache, const QString &key,
                                         const QString &instrumentId, const LOCInstrumentCommissionRateModel *rate)
{
    for (CommissionRateCacheItem &item : cache) {
        // Matched by instrument, so an answer for one contract leaves the entries of the product's
        // other contracts untouched.
        if (item.accountKey != key || item.instrumentId != instrumentId)
            continue;
        if (!rate) {
            item.state = CommissionRateCacheItem::Failed;
            return false;
        }
        item.rate.openRatioByMoney = rate->openRatioByMoney;
        item.rate.openRatioByVolume = rate->openRatioByVolume;
        item.rate.closeRatioByMoney = rate->closeRatioByMoney;
        item.rate.closeRatioByVolume = rate->closeRatioByVolume;
        item.rate.closeTodayRatioByMoney = rate->closeTodayRatioByMoney;
        item.rate.closeTodayRatioByVolume = rate->closeTodayRatioByVolume;
        item.state = CommissionRateCacheItem::Loaded;
        return true;
    }
    return false;
}
