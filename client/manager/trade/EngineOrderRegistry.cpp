/*
 * Keeps one process-wide table from account and order reference to the sending engine; record and
 * ownerOf take the same mutex around each access.
 */
#include "manager/trade/EngineOrderRegistry.h"

EngineOrderRegistry &EngineOrderRegistry::instance()
{
    static EngineOrderRegistry registry;
    return registry;
}

void EngineOrderRegistry::record(const QString &tradeId, int orderRef, Owner owner)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Recording the same pair again replaces its owner.
    owners.insert(qMakePair(tradeId, orderRef), owner);
}

EngineOrderRegistry::Owner EngineOrderRegistry::ownerOf(const QString &tradeId, int orderRef) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // A pair never recorded gives Owner_None.
    return owners.value(qMakePair(tradeId, orderRef), Owner_None);
}
