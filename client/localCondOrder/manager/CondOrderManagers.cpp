/*
 * Resolves the managers an engine works through: a pointer that was set wins, otherwise the
 * process-wide instance is used. The choice is made afresh at each call and not stored, so a
 * member must be set before the call it is to affect. The set pointers are not owned here and must
 * outlive their use.
 */
#include "localCondOrder/manager/CondOrderManagers.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"

TraderDataManager &CondOrderManagers::traderDataManager() const
{
    return traderData ? *traderData : *TraderDataManager::instance();
}

LOCTradeProcessManager &CondOrderManagers::tradeProcessManager() const
{
    return tradeEngine ? *tradeEngine : *LOCTradeProcessManager::instance();
}

MarketInstrumentManager &CondOrderManagers::instrumentManager() const
{
    return instruments ? *instruments : *MarketInstrumentManager::instance();
}

MarketProductManager &CondOrderManagers::productManager() const
{
    return products ? *products : *MarketProductManager::instance();
}

EngineOrderCheck::Lookups CondOrderManagers::referenceLookups() const
{
    // Resolved once, here: the lookups keep these pointers and not this object, so they may
    // outlive it but not the managers, and members set later do not change them.
    const MarketInstrumentManager *instrumentTable = &instrumentManager();
    const MarketProductManager *productTable = &productManager();
    EngineOrderCheck::Lookups lookups;
    lookups.instrument = [instrumentTable](const QString &id) -> std::optional<InstrumentModel> {
        // The getter returns a model either way; only the flag tells a real instrument from a
        // missing one.
        bool found = false;
        const InstrumentModel instrument = instrumentTable->getInstrument(id, &found);
        return found ? std::optional<InstrumentModel>(instrument) : std::nullopt;
    };
    lookups.product = [productTable](const InstrumentModel &instrument) -> std::optional<ProductModel> {
        bool found = false;
        const ProductModel product = productTable->getProductModel(instrument, &found);
        return found ? std::optional<ProductModel>(product) : std::nullopt;
    };
    return lookups;
}

int CondOrderManagers::accountDay(const QString &tradeId) const
{
    return brokerDay ? brokerDay(tradeId) : tradeProcessManager().tradingDayOf(tradeId);
}
