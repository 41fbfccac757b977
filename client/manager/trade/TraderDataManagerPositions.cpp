// The closable-position query and the trading-instrument list of
// TraderDataManager (any thread).
#include "manager/trade/TraderDataManager.h"

#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/ClosableVolumes.h"
#include "model/CloseTodayRule.h"
#include "util/StringUtil.h"

#include <easylogging++.h>

// ---- closable positions ----------------------------------------------------

bool TraderDataManager::closeTodayRuleApplies(const QString &instrumentId)
{
    bool instrumentFound = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentId, &instrumentFound);
    // An instrument or product the market tables do not know counts as having no close-today rule,
    // so the caller goes on with separatePools false instead of failing.
    if (!instrumentFound)
        return false;
    bool productFound = false;
    const ProductModel product = MarketProductManager::instance()->getProductModel(instrument, &productFound);
    return productFound && CloseTodayRule::appliesTo(product.exchange);
}

// The flag in the pair says only whether the account's record was found. A combination whose legs
// are unknown still returns true, with the detail as constructed before the working closes are
// applied.
QPair<TraderDataManager::AccountPositionDataDetail, bool>
TraderDataManager::getAccountPositionInfo(qint64 accountId, const QString &instrumentId)
{
    const QString tradeId = QString::number(accountId);
    AccountPositionDataDetail detail;
    // The market tables and the legs' own queries are asked before the lock
    // is taken; the record is then read in place under it.
    const bool combination = StringUtil::isCombinationInstrumentID(instrumentId);
    if (combination) {
        bool found = false;
        const CombinationInstrumentModel legs =
            MarketCombinationManager::instance()->getCombinationInstrumentModel(instrumentId, &found);
        if (found) {
            // Each leg's call locks m_mutex itself, and a std::mutex must not be locked twice by
            // one thread, so this recursion has to finish before the lock below. The record can
            // change between the three locks, so the legs and the combination's own orders are not
            // one snapshot.
            const auto first = getAccountPositionInfo(accountId, legs.leg1.instrumentID);
            const auto second = getAccountPositionInfo(accountId, legs.leg2.instrumentID);
            if (first.second && second.second)
                detail = ClosableVolumes::ofCombination(first.first, second.first);
        }
    }
    const bool separatePools = closeTodayRuleApplies(instrumentId);
    std::lock_guard<std::mutex> lock(m_mutex);
    const TraderData *data = findOrLog(tradeId);
    if (!data)
        return qMakePair(AccountPositionDataDetail(), false);
    // A combination keeps what its legs gave; positions are looked up by the id itself only for a
    // single instrument.
    if (!combination)
        detail = ClosableVolumes::ofPositions(data->positions, instrumentId);
    ClosableVolumes::takeWorkingCloses(detail, data->orders, instrumentId, accountId, separatePools);
    return qMakePair(detail, true);
}

QList<InstrumentModel> TraderDataManager::getTradingInstrumentList() const
{
    QStringList ids;
    {
        // The lock covers only the gathering of ids; the block ends before the market manager is
        // asked.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<TraderData> &data : m_accounts) {
            if (data->status != TraderStatus_Normal)
                continue;
            for (const LOCInvestorPositionModel &position : data->positions) {
                // An id is kept once, in the order first met: positions A, B and orders B, C give
                // A, B, C.
                if (!ids.contains(position.instrumentId))
                    ids.append(position.instrumentId);
            }
            for (const LOCOrderModel &order : data->orders) {
                if (!ids.contains(order.instrumentId))
                    ids.append(order.instrumentId);
            }
        }
    }
    QList<InstrumentModel> instruments;
    for (const QString &id : ids) {
        bool found = false;
        const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(id, &found);
        if (found)
            instruments.append(instrument);
    }
    return instruments;
}
