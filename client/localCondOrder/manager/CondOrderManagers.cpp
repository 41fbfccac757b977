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
