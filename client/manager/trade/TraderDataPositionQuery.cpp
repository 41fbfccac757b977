/*
 * Answers two read-only questions from account records that are owned elsewhere. The closable
 * query asks the market managers first, calls itself for the two legs of a combination, and only
 * then locks the records to read positions and orders. The instrument list goes the other way
 * round: ids are gathered under the lock and resolved against the market after it is released.
 */
#include "manager/trade/TraderDataPositionQuery.h"

#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/ClosableVolumes.h"
#include "manager/trade/TraderDataRecords.h"
#include "model/CloseTodayRule.h"
#include "util/StringUtil.h"

#include <easylogging++.h>

// Only a reference is stored, so the records must outlive this object.
TraderDataPositionQuery::TraderDataPositionQuery(const TraderDataRecords &records) : m_records(records)
{
}

bool TraderDataPositionQuery::closeTodayRuleApplies(const QString &instrumentId)
{
    bool instrumentFound = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentId, &instrumentFound);
    if (!instrumentFound)
        return false;
    bool productFound = false;
    const ProductModel product = MarketProductManager::instance()->getProductModel(instrument, &productFound);
    return productFound && CloseTodayRule::appliesTo(product.exchange);
}

QPair<TraderDataPositionQuery::AccountPositionDataDetail, bool>
TraderDataPositionQuery::getAccountPositionInfo(qint64 accountId, const QString &instrumentId) const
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
            // The records' mutex is not recursive and each leg's call takes it, so both calls must
            // stay ahead of the lock below. For an unknown account each leg logs a miss, and the
            // lookup below logs a third.
            const auto first = getAccountPositionInfo(accountId, legs.leg1.instrumentID);
            const auto second = getAccountPositionInfo(accountId, legs.leg2.instrumentID);
            if (first.second && second.second)
                detail = ClosableVolumes::ofCombination(first.first, second.first);
        }
    }
    const bool separatePools = closeTodayRuleApplies(instrumentId);
    const TraderDataRecords::Lock lock = m_records.lock();
    const TraderData *data = m_records.findOrLog(lock, tradeId);
    if (!data)
        return qMakePair(AccountPositionDataDetail(), false);
    if (!combination)
        detail = ClosableVolumes::ofPositions(data->positions, instrumentId);
    // For a combination this comes on top of the legs' own calls, which have already applied the
    // working closes under the leg ids; here the orders are matched with the combination's id and
    // its own close-today answer.
    ClosableVolumes::takeWorkingCloses(detail, data->orders, instrumentId, accountId, separatePools);
    return qMakePair(detail, true);
}

QList<InstrumentModel> TraderDataPositionQuery::getTradingInstrumentList() const
{
    QStringList ids;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        for (const std::unique_ptr<TraderData> &data : m_records.all(lock)) {
            // Accounts in another status add nothing, even if their records still hold positions
            // or orders.
            if (data->status != TraderStatus_Normal)
                continue;
            for (const LOCInvestorPositionModel &position : data->positions) {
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
        // Ids the market does not know are dropped, so the result can be shorter than the ids
        // gathered.
        if (found)
            instruments.append(instrument);
    }
    return instruments;
}
