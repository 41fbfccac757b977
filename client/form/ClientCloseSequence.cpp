#include "form/ClientCloseSequence.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketManager.h"

void ClientCloseSequence::run(LOCTradeProcessManager &engine, MarketManager &market,
                              const std::function<void(int)> &wait)
{
    engine.signalsEnabled = false;
    wait(settleMs);
    engine.stopAllUnits();
    emit market.signalStopQuote();
    wait(settleMs);
}
