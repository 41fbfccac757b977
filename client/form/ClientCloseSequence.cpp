/*
 * Silences the log and the engine's signals before it stops the units and the quotes, waiting
 * after each pair so that queued events run out.
 */
#include "form/ClientCloseSequence.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketManager.h"
#include "util/LogManager.h"

void ClientCloseSequence::run(LogManager &log, LOCTradeProcessManager &engine, MarketManager &market,
                              const std::function<void(int)> &wait)
{
    log.requestStop();
    engine.signalsEnabled = false;
    wait(settleMs);
    engine.stopAllUnits();
    emit market.signalStopQuote();
    wait(settleMs);
}
