/*
 * Builds the table of combination instruments by splitting each id into its two legs and looking
 * both up among the listed instruments, then serves copies of the entries to readers. The legs are
 * copied when the table is built, so the instrument table must be filled first, and a later change
 * there shows only after setCombinationInstrumentModel() runs again.
 */
#include "manager/market/MarketCombinationManager.h"

#include "manager/market/MarketInstrumentManager.h"
#include "util/CodeText.h"
#include "util/SingletonHolder.h"

#include <QStringList>

#include <easylogging++.h>

#include <cmath>

MarketCombinationManager *MarketCombinationManager::instance()
{
    return SingletonHolder<MarketCombinationManager>::get(ExitOrder::MarketCombinationManagerPlace);
}

double MarketCombinationManager::validTick(const InstrumentModel &instrument)
{
    const double tick = instrument.priceTick;
    // A NaN or infinite tick would poison every price rounded to it.
    if (!std::isfinite(tick)) {
        LOG(ERROR) << QString("组合合约ID[%1]的最小变动价位无效:%2")
                          .arg(instrument.instrumentID)
                          .arg(tick);
        return 0.0;
    }
    return tick;
}

void MarketCombinationManager::setCombinationInstrumentModel(const QList<InstrumentModel> &instruments)
{
    // One copy serves the whole build, so the legs of all entries come from the same state of the
    // instrument table.
    const QMap<QString, InstrumentModel> listed = MarketInstrumentManager::instance()->instruments();
    QMap<QString, CombinationInstrumentModel> combinations;
    for (const InstrumentModel &instrument : instruments) {
        const QPair<QString, QString> legs = splitCombinationLegs(instrument.instrumentID);
        // An id that does not split into two legs is no combination and gets no entry.
        if (legs.first.isEmpty() || legs.second.isEmpty())
            continue;

        CombinationInstrumentModel combination;
        combination.exchange = instrument.exchange;
        combination.instrumentID = instrument.instrumentID;
        combination.volumeMultiple = instrument.volumeMultiple;
        combination.priceTick = validTick(instrument);
        const auto leg1 = listed.constFind(legs.first);
        const auto leg2 = listed.constFind(legs.second);
        if (leg1 != listed.constEnd())
            combination.leg1 = leg1.value();
        if (leg2 != listed.constEnd())
            combination.leg2 = leg2.value();
        // The entry is kept even so, with a default model in place of the missing leg; readers
        // must expect that.
        if (leg1 == listed.constEnd() || leg2 == listed.constEnd()) {
            LOG(ERROR) << QString("组合合约ID[%1]，无法找到对应的单腿合约[%2]和[%3]")
                              .arg(instrument.instrumentID, legs.first, legs.second);
        }
        combinations.insert(combination.instrumentID, combination);
    }

    // The splitting, lookups and logging are done by now, so readers wait only for the assignment.
    std::lock_guard<std::shared_mutex> lock(m_lock);
    m_combinations = combinations;
}

CombinationInstrumentModel MarketCombinationManager::getCombinationInstrumentModel(
    const QString &instrumentID, bool *found) const
{
    // Held until the returned copy is made, as the iterator points into the table that a rebuild
    // replaces.
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const auto combination = m_combinations.constFind(instrumentID);
    const bool held = combination != m_combinations.constEnd();
    if (found)
        *found = held;
    return held ? combination.value() : CombinationInstrumentModel();
}

QList<CombinationInstrumentModel> MarketCombinationManager::combinations() const
{
    std::shared_lock<std::shared_mutex> locker(m_lock);
    return m_combinations.values();
}
